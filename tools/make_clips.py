#!/usr/bin/env python3
"""Writes the clips and controllers of the goat, the pedestrians, the police officer and the
attackers into content/animations/.

The clips are sums of sines over one cycle, sampled into keys; rotations are Euler degrees
relative to each bone's rest pose, positions offsets from it (docs/animation-format.md).
Run from anywhere: python3 tools/make_clips.py. The output is committed; edit here, not there.
"""
import json
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content" / "animations"
KEYS_PER_CYCLE = 16


def r3(v):
    return [round(x, 4) + 0.0 for x in v]


def sampled(length, steps, fn):
    """Keys [t, x, y, z] at steps + 1 evenly spaced times over the clip."""
    return [[round(length * i / steps, 4)] + r3(fn(i / steps)) for i in range(steps + 1)]


def wave(phase, offset=0.0):
    return math.sin(2.0 * math.pi * (phase + offset))


def pivot_offset(joint, euler):
    """Offset that keeps `joint` (a point in the bone's rest frame) still while the bone turns
    by `euler` about its own origin: joint - R * joint."""
    x, y, z = (math.radians(a) for a in euler)
    # R = Ry * Rx * Rz, as the engine composes Euler angles.
    def rz(v):
        return (v[0] * math.cos(z) - v[1] * math.sin(z), v[0] * math.sin(z) + v[1] * math.cos(z), v[2])

    def rx(v):
        return (v[0], v[1] * math.cos(x) - v[2] * math.sin(x), v[1] * math.sin(x) + v[2] * math.cos(x))

    def ry(v):
        return (v[0] * math.cos(y) + v[2] * math.sin(y), v[1], -v[0] * math.sin(y) + v[2] * math.cos(y))

    turned = ry(rx(rz(joint)))
    return [joint[i] - turned[i] for i in range(3)]


class Clip:
    def __init__(self, length, steps=KEYS_PER_CYCLE):
        self.length = length
        self.steps = steps
        self.bones = {}

    def rotate(self, bone, fn):
        self.bones.setdefault(bone, {})["rotation"] = sampled(self.length, self.steps, fn)
        return self

    def move(self, bone, fn):
        self.bones.setdefault(bone, {})["position"] = sampled(self.length, self.steps, fn)
        return self

    def swing(self, bone, joint, fn):
        """Turns a bone about a joint away from its origin (the pedestrians' bones sit at the
        middle of their limb)."""
        self.rotate(bone, fn)
        self.move(bone, lambda p: pivot_offset(joint, fn(p)))
        return self

    def json(self, comment):
        return {"$comment": comment, "length": self.length, "bones": self.bones}


# The goat: four legs of two bones each, front and back pairs in a diagonal gait.
GOAT_LEGS = {"FrontLeft": 0.0, "BackRight": 0.0, "FrontRight": 0.5, "BackLeft": 0.5}


def goat_gait(length, swing, lift, bob, nod, pitch=0.0):
    c = Clip(length)
    for leg, offset in GOAT_LEGS.items():
        front = leg.startswith("Front")
        # Negative turns about X carry the hoof forward; the knee lifts it while it swings forward.
        c.rotate("Leg" + leg, lambda p, o=offset: (-swing * wave(p, o), 0, 0))
        bend = 1.0 if front else -1.0
        c.rotate("Knee" + leg, lambda p, o=offset, b=bend: (b * lift * max(0.0, math.cos(2 * math.pi * (p + o))), 0, 0))
    c.move("Body", lambda p: (0, bob * math.cos(4 * math.pi * p), 0))
    c.rotate("Body", lambda p: (pitch * wave(p, 0.25), 0, 0))
    c.rotate("Neck", lambda p: (nod * wave(2 * p), 0, 0))
    c.move("Head", lambda p: (0, 0.6 * bob * math.cos(4 * math.pi * p), 0))
    c.rotate("Tail", lambda p: (0, 0, 12 * wave(p)))
    return c


def goat_pose(length, legs_front, knees_front, legs_back, knees_back, body_drop=0.0, body_pitch=0.0,
              neck=0.0, breathe=0.0, steps=8):
    c = Clip(length, steps)
    for side in ("Left", "Right"):
        c.rotate("LegFront" + side, lambda p: (legs_front, 0, 0))
        c.rotate("KneeFront" + side, lambda p: (knees_front, 0, 0))
        c.rotate("LegBack" + side, lambda p: (legs_back, 0, 0))
        c.rotate("KneeBack" + side, lambda p: (knees_back, 0, 0))
    c.move("Body", lambda p: (0, -body_drop + breathe * wave(p), 0))
    c.rotate("Body", lambda p: (body_pitch, 0, 0))
    c.move("Neck", lambda p: (0, -body_drop, 0))
    c.move("Head", lambda p: (0, -body_drop, 0))
    c.rotate("Neck", lambda p: (neck + 2 * wave(p), 0, 0))
    c.move("Tail", lambda p: (0, -body_drop, 0))
    return c


def lerp(a, b, t):
    return a + (b - a) * max(0.0, min(1.0, t))


def ease(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def goat_clips():
    clips = {}
    c = Clip(1.0)
    c.move("Body", lambda p: (0, 0.008 * wave(p), 0))
    c.rotate("Neck", lambda p: (3 * wave(p, 0.1), 0, 0))
    c.rotate("Tail", lambda p: (0, 0, 18 * wave(2 * p)))
    c.rotate("EarLeft", lambda p: (0, 0, 6 * wave(p)))
    c.rotate("EarRight", lambda p: (0, 0, -6 * wave(p)))
    clips["goat_idle"] = (c, "standing, breathing, tail and ears flicking")
    clips["goat_walk"] = (goat_gait(1.0, 22, 30, 0.02, 4), "one walking stride, diagonal legs together")
    clips["goat_run"] = (goat_gait(1.0, 38, 60, 0.05, 7, pitch=4), "one running stride, diagonal legs together")
    clips["goat_crouch"] = (goat_pose(1.2, -20, 55, 30, -60, body_drop=0.16, neck=-10, breathe=0.006),
                            "crouched low, legs folded")

    c = Clip(0.5, 10)
    for side in ("Left", "Right"):
        c.rotate("LegFront" + side, lambda p: (lerp(0, -45, p * 2) if p < 0.5 else -45, 0, 0))
        c.rotate("KneeFront" + side, lambda p: (lerp(0, 70, p * 2), 0, 0))
        c.rotate("LegBack" + side, lambda p: (lerp(-10, 35, p * 1.5), 0, 0))
        c.rotate("KneeBack" + side, lambda p: (lerp(0, -50, p * 1.5), 0, 0))
    c.rotate("Body", lambda p: (lerp(0, -12, p * 2), 0, 0))
    c.rotate("Tail", lambda p: (lerp(0, -30, p * 2), 0, 0))
    clips["goat_jump"] = (c, "take-off, legs tucked")

    c = Clip(0.8, 8)
    for side, flail in (("Left", 0.0), ("Right", 0.5)):
        c.rotate("LegFront" + side, lambda p, f=flail: (-30 + 8 * wave(p, f), 0, 0))
        c.rotate("KneeFront" + side, lambda p: (20, 0, 0))
        c.rotate("LegBack" + side, lambda p, f=flail: (25 + 8 * wave(p, f + 0.25), 0, 0))
        c.rotate("KneeBack" + side, lambda p: (-20, 0, 0))
    c.rotate("Neck", lambda p: (-12, 0, 0))
    c.rotate("Tail", lambda p: (-40, 0, 0))
    c.rotate("EarLeft", lambda p: (0, 0, 25))
    c.rotate("EarRight", lambda p: (0, 0, -25))
    clips["goat_fall"] = (c, "falling, legs reaching down")

    # Climb: front legs reach up to the ledge, then the hind legs push; the path follower moves the body.
    c = Clip(1.6, 16)
    for side, lag in (("Left", 0.0), ("Right", 0.06)):
        c.rotate("LegFront" + side, lambda p, l=lag: (lerp(-110, 0, ease((p - l) / 0.7)), 0, 0))
        c.rotate("KneeFront" + side, lambda p, l=lag: (lerp(20, 80, ease((p - l) / 0.4)) if p < 0.5 else lerp(80, 0, ease((p - 0.5) / 0.4)), 0, 0))
        c.rotate("LegBack" + side, lambda p, l=lag: (lerp(0, 45, ease((p - 0.3 - l) / 0.4)) if p < 0.8 else lerp(45, 0, ease((p - 0.8) / 0.2)), 0, 0))
        c.rotate("KneeBack" + side, lambda p: (lerp(0, -40, ease((p - 0.3) / 0.3)) if p < 0.75 else lerp(-40, 0, ease((p - 0.75) / 0.25)), 0, 0))
    c.rotate("Body", lambda p: (lerp(-35, 0, ease((p - 0.2) / 0.7)), 0, 0))
    c.rotate("Neck", lambda p: (lerp(-15, 0, ease(p)), 0, 0))
    clips["goat_climb"] = (c, "up a ledge: front legs reach, hind legs push")

    # Getting up from the belly: folded legs straighten while the body rises.
    c = Clip(1.0, 10)
    for side in ("Left", "Right"):
        c.rotate("LegFront" + side, lambda p: (lerp(-70, 0, ease(p / 0.8)), 0, 0))
        c.rotate("KneeFront" + side, lambda p: (lerp(120, 0, ease(p / 0.7)), 0, 0))
        c.rotate("LegBack" + side, lambda p: (lerp(80, 0, ease((p - 0.2) / 0.8)), 0, 0))
        c.rotate("KneeBack" + side, lambda p: (lerp(-120, 0, ease((p - 0.2) / 0.7)), 0, 0))
    for bone in ("Body", "Neck", "Head", "Tail"):
        c.move(bone, lambda p: (0, lerp(-0.42, 0, ease(p / 0.9)), 0))
    c.rotate("Neck", lambda p: (lerp(20, 0, ease(p)), 0, 0))
    clips["goat_getup_front"] = (c, "getting up from lying on the belly")

    # Getting up from the back: the body rolls over onto its legs.
    c = Clip(1.2, 12)
    c.rotate("Body", lambda p: (0, lerp(160, 0, ease(p / 0.6)), 0))
    for bone in ("Body", "Neck", "Head", "Tail"):
        c.move(bone, lambda p: (0, lerp(-0.38, 0, ease((p - 0.3) / 0.7)), 0))
    for side, sign in (("Left", 1), ("Right", -1)):
        for part in ("Front", "Back"):
            c.rotate("Leg" + part + side, lambda p, s=sign: (0, 0, lerp(s * 150, 0, ease(p / 0.6))))
            c.rotate("Knee" + part + side, lambda p: (lerp(60, 0, ease((p - 0.4) / 0.6)), 0, 0))
    clips["goat_getup_back"] = (c, "rolling over from lying on the back and standing up")

    # Head-butt: draw back, then drive the head forward and down.
    c = Clip(0.8, 16)
    def butt(p):
        return lerp(-20, 45, ease((p - 0.25) / 0.15)) if p < 0.5 else lerp(45, 0, ease((p - 0.5) / 0.5))
    c.rotate("Neck", lambda p: (butt(p), 0, 0))
    c.move("Head", lambda p: (0, -0.004 * butt(p), 0.004 * butt(p)))
    c.move("Body", lambda p: (0, 0, 0.003 * butt(p)))
    for side in ("Left", "Right"):
        c.rotate("LegBack" + side, lambda p: (0.5 * max(0.0, butt(p)), 0, 0))
        c.rotate("LegFront" + side, lambda p: (-0.3 * max(0.0, butt(p)), 0, 0))
    clips["goat_attack"] = (c, "a head-butt")

    c = Clip(0.6, 12)
    c.rotate("Body", lambda p: (0, 0, 10 * math.sin(math.pi * p) * (1 - p)))
    c.rotate("Neck", lambda p: (-25 * math.sin(math.pi * p), 0, 0))
    c.rotate("EarLeft", lambda p: (0, 0, 30 * math.sin(math.pi * p)))
    c.rotate("EarRight", lambda p: (0, 0, -30 * math.sin(math.pi * p)))
    clips["goat_react"] = (c, "flinching from a hit")

    c = Clip(1.0, 8)
    c.rotate("Neck", lambda p: (-18 + 1.5 * wave(p), 0, 0))
    c.move("Head", lambda p: (0, 0.05, -0.03))
    clips["goat_hold"] = (c, "head up, looking ahead (upper body, holding a weapon)")
    return clips


# Pedestrians: the ragdoll figures' bones, each at the middle of its limb.
THIGH_TOP = (0, 0.25, 0)
SHIN_TOP = (0, 0.2, 0)
SHOULDER = (0, 0.1, 0)


def human_gait(length, stride, knee, arm, bob, lean):
    c = Clip(length)
    for side, offset in (("Left", 0.0), ("Right", 0.5)):
        c.swing(side + "UpLeg", THIGH_TOP, lambda p, o=offset: (-stride * wave(p, o), 0, 0))
        c.swing(side + "Leg", SHIN_TOP, lambda p, o=offset: (knee * max(0.0, math.cos(2 * math.pi * (p + o))) + 5, 0, 0))
        c.swing(side + "Arm", SHOULDER, lambda p, o=offset: (arm * wave(p, o), 0, 0))
    c.move("Hips", lambda p: (0, bob * math.cos(4 * math.pi * p), 0))
    c.rotate("Spine", lambda p: (-lean, 4 * wave(p), 0))
    c.rotate("Head", lambda p: (lean * 0.5, -3 * wave(p), 0))
    return c


def human_clips():
    clips = {}
    c = Clip(1.0, 8)
    c.rotate("Spine", lambda p: (1.5 * wave(p), 0, 0))
    c.rotate("Head", lambda p: (0, 6 * wave(p, 0.2), 0))
    c.swing("LeftArm", SHOULDER, lambda p: (2 * wave(p), 0, 4))
    c.swing("RightArm", SHOULDER, lambda p: (2 * wave(p, 0.3), 0, -4))
    clips["human_idle"] = (c, "standing, weight shifting")
    clips["human_walk"] = (human_gait(1.1, 24, 40, 20, 0.025, 2), "one walking stride")
    clips["human_run"] = (human_gait(0.7, 38, 75, 40, 0.05, 10), "one running stride")
    c = Clip(0.8, 16)
    def strike(p):
        return lerp(40, -100, ease((p - 0.2) / 0.15)) if p < 0.5 else lerp(-100, 0, ease((p - 0.5) / 0.5))
    c.swing("RightArm", SHOULDER, lambda p: (strike(p), 0, 0))
    c.rotate("Spine", lambda p: (0, -0.15 * strike(p), 0))
    clips["human_attack"] = (c, "an overhead swing of the right arm")
    return clips


# The jointed figures (officers, attackers): each bone's origin is its joint, so a plain turn
# swings the limb about it. Negative turns about X carry a hanging limb forward (+Z).
def figure_gait(length, stride, arm, bob, lean):
    c = Clip(length)
    for side, offset in (("L", 0.0), ("R", 0.5)):
        c.rotate("Leg" + side, lambda p, o=offset: (-stride * wave(p, o), 0, 0))
        c.rotate("Arm" + side, lambda p, o=offset: (arm * wave(p, o), 0, 0))
    c.move("Hips", lambda p: (0, bob * math.cos(4 * math.pi * p), 0))
    c.rotate("Hips", lambda p: (0, 5 * wave(p), 0))
    c.rotate("Torso", lambda p: (lean, -8 * wave(p), 0))
    c.rotate("Head", lambda p: (-lean * 0.5, 3 * wave(p), 0))
    return c


SIT_DROP = -0.45  # metres the hips sink onto a car seat
SIT_LEGS = -85    # thighs forward along the seat
SIT_ARMS = -55    # hands on the wheel


def figure_clips():
    clips = {}
    c = Clip(1.0, 8)
    c.rotate("Torso", lambda p: (1.5 * wave(p), 0, 0))
    c.rotate("Head", lambda p: (0, 6 * wave(p, 0.2), 0))
    c.rotate("ArmL", lambda p: (2 * wave(p), 0, -4))
    c.rotate("ArmR", lambda p: (2 * wave(p, 0.3), 0, 4))
    c.move("Hips", lambda p: (0, 0.006 * wave(p), 0))
    clips["figure_idle"] = (c, "a figure standing, weight shifting")
    clips["figure_walk"] = (figure_gait(1.1, 26, 22, 0.02, 2), "a figure's walking stride")
    clips["figure_run"] = (figure_gait(0.7, 42, 50, 0.045, 12), "a figure's running stride")

    # Overhead strike: raise the right arm, bring it down in front, recover.
    c = Clip(0.8, 16)
    def strike(p):
        if p < 0.3:
            return lerp(0, -165, ease(p / 0.3))
        if p < 0.5:
            return lerp(-165, -35, ease((p - 0.3) / 0.2))
        return lerp(-35, 0, ease((p - 0.5) / 0.5))
    c.rotate("ArmR", lambda p: (strike(p), 0, 0))
    def lean(p):
        if p < 0.3:
            return lerp(0, -8, ease(p / 0.3))
        if p < 0.5:
            return lerp(-8, 14, ease((p - 0.3) / 0.2))
        return lerp(14, 0, ease((p - 0.5) / 0.5))
    c.rotate("Torso", lambda p: (lean(p), 0.12 * strike(p), 0))
    c.rotate("LegR", lambda p: (0.1 * strike(p), 0, 0))
    clips["figure_attack"] = (c, "a figure's overhead strike with the right arm")

    # One shot: both arms up to aim, the kick of the recoil, arms down again.
    c = Clip(0.5, 20)
    def aim(p):
        return ease(p / 0.2) if p < 0.7 else 1 - ease((p - 0.7) / 0.3)
    def kick(p):
        return math.exp(-((p - 0.3) / 0.06) ** 2)
    c.rotate("ArmR", lambda p: (-88 * aim(p) - 18 * kick(p), 0, 0))
    c.rotate("ArmL", lambda p: (-80 * aim(p) - 12 * kick(p), 25 * aim(p), 0))
    c.rotate("Torso", lambda p: (-4 * kick(p), 10 * aim(p), 0))
    c.rotate("Head", lambda p: (-3 * kick(p), -8 * aim(p), 0))
    clips["figure_shoot"] = (c, "a figure aiming two-handed and firing once, with the recoil")

    c = Clip(1.0, 4)
    c.move("Hips", lambda p: (0, SIT_DROP, 0))
    c.rotate("LegL", lambda p: (SIT_LEGS, 0, 0))
    c.rotate("LegR", lambda p: (SIT_LEGS, 0, 0))
    c.rotate("ArmL", lambda p: (SIT_ARMS, 0, 0))
    c.rotate("ArmR", lambda p: (SIT_ARMS, 0, 0))
    c.rotate("Torso", lambda p: (-4, 0, 0))
    clips["figure_sit"] = (c, "a figure sitting in a car, hands on the wheel")

    # Climbing out: the left leg steps out, the body leans forward and rises, the right leg follows.
    c = Clip(1.2, 24)
    c.move("Hips", lambda p: (0, SIT_DROP * (1 - ease((p - 0.25) / 0.6)), 0.12 * math.sin(math.pi * p)))
    c.rotate("LegL", lambda p: (lerp(SIT_LEGS, 0, ease(p / 0.55)) - 15 * math.sin(math.pi * min(1.0, p / 0.55)), 0, 0))
    c.rotate("LegR", lambda p: (lerp(SIT_LEGS, 0, ease((p - 0.35) / 0.6)), 0, 0))
    c.rotate("Torso", lambda p: (lerp(-4, 0, p) + 28 * math.sin(math.pi * min(1.0, max(0.0, (p - 0.15) / 0.75))), 0, 0))
    c.rotate("Head", lambda p: (-12 * math.sin(math.pi * min(1.0, max(0.0, (p - 0.15) / 0.75))), 0, 0))
    c.rotate("ArmL", lambda p: (lerp(SIT_ARMS, 0, ease(p / 0.5)), 0, -15 * math.sin(math.pi * p)))
    c.rotate("ArmR", lambda p: (lerp(SIT_ARMS, -30, ease(p / 0.4)) if p < 0.6 else lerp(-30, 0, ease((p - 0.6) / 0.4)), 0, 0))
    clips["figure_getout"] = (c, "a figure climbing out of a car seat")

    # Closing the door: the right arm swings out and back, pushes across, and drops.
    c = Clip(0.6, 12)
    def reach(p):
        return math.sin(math.pi * min(1.0, p / 0.85))
    c.rotate("ArmR", lambda p: (lerp(20, -70, ease((p - 0.2) / 0.4)) * reach(p), 0, 70 * reach(p) * (1 - ease((p - 0.3) / 0.5))))
    c.rotate("Torso", lambda p: (0, lerp(25, -15, ease((p - 0.15) / 0.5)) * reach(p), 0))
    c.rotate("Head", lambda p: (0, 20 * reach(p), 0))
    clips["figure_closedoor"] = (c, "a figure pushing a car door shut beside it")
    return clips


def locomotion(clips, kind):
    """The walk blend on Forward of the `kind` ("figure" or "human") clips."""
    walk = clips[kind + "_walk"][0].length
    run = clips[kind + "_run"][0].length
    return {"name": "Locomotion", "length": walk, "loop": True, "blend": {"parameter": "Forward", "children": [
        {"threshold": 0, "clip": kind + "_idle", "speed": 0.4},
        {"threshold": 0.4, "clip": kind + "_walk"},
        {"threshold": 1, "clip": kind + "_run", "speed": round(walk / run, 3)}]}}


def on_foot_controller(clips, kind, comment):
    """People on foot who may be told to walk, run or strike: the attack code's states over the walk blend."""
    return {
        "$comment": comment + " Written by tools/make_clips.py.",
        "parameters": [{"name": "Forward"}, {"name": "Turn"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Locomotion",
            "states": [
                locomotion(clips, kind),
                {"name": "HumanoidWalk", "length": clips[kind + "_walk"][0].length, "loop": True, "clip": kind + "_walk"},
                {"name": "HumanoidRun", "length": clips[kind + "_run"][0].length, "loop": True, "clip": kind + "_run"},
                once(clips, "attack", kind + "_attack"),
            ],
            "transitions": [{"from": "attack", "to": "Locomotion", "fade": 0.15, "exitTime": 1}],
        }],
    }


def once(clips, state, clip):
    return {"name": state, "length": clips[clip][0].length, "clip": clip}


def police_controller(clips):
    return {
        "$comment": "The police officer: rides seated, climbs out and shuts the door when the chase code plays "
                    "GetOutCar, then walks (the character motor sets Forward and Turn) and shoots when told. "
                    "Written by tools/make_clips.py.",
        "parameters": [{"name": "Forward"}, {"name": "Turn"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Sit",
            "states": [
                {"name": "Sit", "length": clips["figure_sit"][0].length, "loop": True, "clip": "figure_sit"},
                once(clips, "GetOutCar", "figure_getout"),
                # The chase code releases the officer and closes the door while this state lasts.
                once(clips, "CloseDoorCar", "figure_closedoor"),
                locomotion(clips, "figure"),
                once(clips, "shoot", "figure_shoot"),
            ],
            "transitions": [
                {"from": "GetOutCar", "to": "CloseDoorCar", "fade": 0.1, "exitTime": 1},
                {"from": "CloseDoorCar", "to": "Locomotion", "fade": 0.2, "exitTime": 1},
                {"from": "shoot", "to": "Locomotion", "fade": 0.1, "exitTime": 1},
            ],
        }],
    }


def attacker_controller(clips):
    return on_foot_controller(clips, "figure", "The attackers on foot: the attack code plays HumanoidWalk, HumanoidRun and "
                              "attack; a character motor, where there is one, sets Forward and Turn.")


def walker_controller(clips):
    return {
        "$comment": "The city's people on foot (the jointed figures): the character motor sets Forward and Turn. "
                    "Written by tools/make_clips.py.",
        "parameters": [{"name": "Forward"}, {"name": "Turn"}],
        "layers": [{"name": "Base", "defaultState": "Locomotion", "states": [locomotion(clips, "figure")]}],
    }


def goat_controller(clips):
    def length(name):
        return clips[name][0].length

    trans = [
        {"from": "any", "to": "Jump", "fade": 0.1, "conditions": [{"parameter": "Jump Forward", "set": True}]},
        {"from": "any", "to": "Climb", "fade": 0.15, "conditions": [{"parameter": "Climb", "set": True}]},
        {"from": "Grounded", "to": "Crouch", "fade": 0.2, "conditions": [{"parameter": "State", "less": 0.5}]},
        {"from": "Crouch", "to": "Grounded", "fade": 0.2, "conditions": [{"parameter": "State", "greater": 0.5}]},
        {"from": "Grounded", "to": "Fall", "fade": 0.2, "conditions": [{"parameter": "Grounded", "equals": False}]},
        {"from": "Crouch", "to": "Fall", "fade": 0.2, "conditions": [{"parameter": "Grounded", "equals": False}]},
        {"from": "Jump", "to": "Fall", "fade": 0.15, "exitTime": 1, "conditions": [{"parameter": "Grounded", "equals": False}]},
        {"from": "Jump", "to": "Grounded", "fade": 0.15, "exitTime": 1, "conditions": [{"parameter": "Grounded", "equals": True}]},
        {"from": "Fall", "to": "Grounded", "fade": 0.15, "conditions": [{"parameter": "Grounded", "equals": True}]},
        {"from": "Climb", "to": "Grounded", "fade": 0.2, "exitTime": 1},
        {"from": "Get Up Front", "to": "Grounded", "fade": 0.25, "exitTime": 1},
        {"from": "Get Up Back", "to": "Grounded", "fade": 0.25, "exitTime": 1},
        {"from": "attack", "to": "Grounded", "fade": 0.15, "exitTime": 1},
        {"from": "react", "to": "Grounded", "fade": 0.15, "exitTime": 1},
    ]
    climb = length("goat_climb")
    return {
        "$comment": "The goat model's controller. Written by tools/make_clips.py.",
        "parameters": [
            {"name": "Grounded", "type": "bool", "default": True},
            {"name": "Speed", "default": 1},
            {"name": "HoldingWeapon", "type": "bool"},
            {"name": "State", "default": 1},
            {"name": "Move"},
            {"name": "AxisX"},
            {"name": "AxisY"},
            {"name": "Jump Forward", "type": "trigger"},
            {"name": "Climb", "type": "trigger"},
        ],
        "layers": [
            {
                "name": "Base",
                "defaultState": "Grounded",
                "states": [
                    # Move: 0 at rest, 1 walking, 2 running; Speed: 1 walking, 2 running.
                    {"name": "Grounded", "length": 1.0, "loop": True, "blend": {"parameter": "Move", "children": [
                        {"threshold": 0, "clip": "goat_idle", "speed": 0.5},
                        {"threshold": 1, "blend": {"parameter": "Speed", "children": [
                            {"threshold": 1, "clip": "goat_walk", "speed": 1.1},
                            {"threshold": 2, "clip": "goat_run", "speed": 1.9}]}}]}},
                    {"name": "Crouch", "length": length("goat_crouch"), "loop": True, "clip": "goat_crouch"},
                    {"name": "Jump", "length": length("goat_jump"), "clip": "goat_jump"},
                    {"name": "Fall", "length": length("goat_fall"), "loop": True, "clip": "goat_fall"},
                    {"name": "Climb", "length": climb, "clip": "goat_climb"},
                    {"name": "Get Up Front", "length": length("goat_getup_front"), "clip": "goat_getup_front"},
                    {"name": "Get Up Back", "length": length("goat_getup_back"), "clip": "goat_getup_back"},
                    {"name": "attack", "length": length("goat_attack"), "clip": "goat_attack"},
                    {"name": "react", "length": length("goat_react"), "clip": "goat_react"},
                ],
                "transitions": trans,
                # The path follower's three points, then its reset, over the climb.
                "events": [
                    {"state": "Climb", "time": 0.0, "operation": "PlayPathMaker"},
                    {"state": "Climb", "time": round(climb * 0.35, 3), "operation": "NextClimbState"},
                    {"state": "Climb", "time": round(climb * 0.7, 3), "operation": "NextClimbState"},
                    {"state": "Climb", "time": round(climb * 0.97, 3), "operation": "ResetPathMaker"},
                    # The take-off, for the animation listener's jump.
                    {"state": "Jump", "time": 0.1, "operation": "Jump"},
                ],
            },
            {
                "name": "UpperBody",
                "mask": ["Neck", "Head"],
                "states": [{"name": "Empty"}, {"name": "Hold", "length": 1.0, "loop": True, "clip": "goat_hold"}],
                "transitions": [
                    {"from": "Empty", "to": "Hold", "fade": 0.2, "conditions": [{"parameter": "HoldingWeapon", "equals": True}]},
                    {"from": "Hold", "to": "Empty", "fade": 0.2, "conditions": [{"parameter": "HoldingWeapon", "equals": False}]},
                ],
            },
        ],
    }


def pedestrian_controller(clips):
    return on_foot_controller(clips, "human", "People on foot. The character motor sets Forward (0 to 1 of its full "
                              "speed) and Turn.")


def dumps(value, indent=0):
    """JSON with one key, one condition or one child per line."""
    pad = " " * indent
    if isinstance(value, dict):
        if all(not isinstance(v, (dict, list)) for v in value.values()) and len(json.dumps(value)) < 100:
            return json.dumps(value)
        items = [pad + " " + json.dumps(k) + ": " + dumps(v, indent + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return json.dumps(value)
        if len(json.dumps(value)) < 100:
            return json.dumps(value)
        items = [pad + " " + dumps(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(dumps(data) + "\n")


def main():
    goat = goat_clips()
    human = human_clips()
    figure = figure_clips()
    for name, (clip, comment) in {**goat, **human, **figure}.items():
        write(OUT / "clips" / (name + ".json"), clip.json(comment + ". Written by tools/make_clips.py."))
    write(OUT / "goat.json", goat_controller(goat))
    write(OUT / "pedestrian.json", pedestrian_controller(human))
    write(OUT / "police.json", police_controller(figure))
    write(OUT / "attacker.json", attacker_controller(figure))
    write(OUT / "walker.json", walker_controller(figure))


if __name__ == "__main__":
    main()
