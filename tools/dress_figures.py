#!/usr/bin/env python3
"""Adds the visual detail of the figures to their content files: hands, hair and shoes on the
pedestrians, curved horns, ears and a tail tuft on the goat, and the metal parts of the rifle.

Only shapes are added, always after the shapes already there and never to an object's list of
children where one exists, so every physics shape, name, tag, child index and first shape the
game's rules read stays as it was. Running it again changes nothing (a part already present,
same place and size, is not added twice).
Run from anywhere: python3 tools/dress_figures.py. The output is committed; edit here, not there.
"""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RES = ROOT / "content" / "resources"

SKIN = [0.85, 0.68, 0.55]
SHOE = [0.08, 0.07, 0.07]
METAL = [0.16, 0.17, 0.19]


def shape(kind, size, center, color):
    return {"type": "ShapeRenderer", "kind": kind, "size": size, "center": center, "color": color}


def find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        found = find(child, name)
        if found:
            return found
    return None


def add_shapes(node, shapes):
    comps = node.setdefault("components", [])
    for s in shapes:
        same = [c for c in comps if c.get("type") == "ShapeRenderer" and c.get("size") == s["size"]
                and c.get("center") == s["center"]]
        if not same:
            comps.append(s)


def add_child(node, child):
    """A new leaf object under an object that has no children of its own yet."""
    children = node.setdefault("children", [])
    if any(c.get("name") == child["name"] for c in children):
        return
    assert all(c.get("name", "").endswith("Tip") for c in children), node["name"]
    children.append(child)


def first_colour(node):
    for c in node.get("components", []):
        if c.get("type") == "ShapeRenderer":
            return c.get("color")
    return None


def darker(colour, by):
    return [round(x * by, 3) for x in colour]


PEDESTRIAN_HAIR = {
    "pedestrian_1": [0.18, 0.12, 0.08], "pedestrian_2": [0.55, 0.4, 0.22], "pedestrian_3": [0.1, 0.09, 0.08],
    "pedestrian_4": [0.45, 0.44, 0.42], "pedestrian_5": [0.3, 0.18, 0.1], "pedestrian_human": [0.2, 0.15, 0.1],
    "pedestrian_girl": [0.62, 0.42, 0.18],
}


def dress_pedestrian(name, root):
    head = find(root, "Head")
    skin = first_colour(head) or SKIN
    hair = PEDESTRIAN_HAIR[name]
    add_shapes(head, [shape("sphere", [0.255, 0.16, 0.255], [0, 0.2, -0.01], hair)])
    if name == "pedestrian_girl":
        # A ponytail down the back tells her apart from behind, and a band of her dress colour.
        add_shapes(head, [shape("capsule", [0.1, 0.3, 0.1], [0, 0.02, -0.14], hair),
                          shape("box", [0.05, 0.04, 0.05], [0, 0.2, -0.13], [0.9, 0.45, 0.65])])
    for arm in ("ArmL", "ArmR"):
        add_shapes(find(root, arm), [shape("sphere", [0.1, 0.11, 0.1], [0, -0.62, 0], skin)])
    for leg in ("LegL", "LegR"):
        add_shapes(find(root, leg), [shape("box", [0.13, 0.08, 0.26], [0, -0.9, 0.04], SHOE)])
    torso = find(root, "Torso")
    shirt = first_colour(torso)
    # A collar and a belt break the block of the shirt.
    add_shapes(torso, [shape("box", [0.24, 0.05, 0.25], [0, 0.53, 0], darker(shirt, 0.75))])
    hips = find(root, "Hips")
    add_shapes(hips, [shape("box", [0.37, 0.05, 0.23], [0, 0.09, 0], [0.12, 0.1, 0.08])])


def dress_goat(root):
    horn = [0.3, 0.26, 0.2]
    for side, tilt in (("Left", -1), ("Right", 1)):
        h = find(root, "Horn" + side)
        # The tip sweeps back and out: the shape a goat's horn has and a sheep's lacks.
        add_child(h, {"name": "Horn" + side + "Tip", "position": [0, 0.24, 0], "rotation": [-40, 0, 12 * tilt],
                      "components": [shape("cylinder", [0.04, 0.2, 0.04], [0, 0.09, 0], horn),
                                     shape("sphere", [0.036, 0.05, 0.036], [0, 0.19, 0], horn)]})
        add_shapes(h, [shape("cylinder", [0.065, 0.06, 0.065], [0, 0.0, 0], darker(horn, 0.8))])
        ear = find(root, "Ear" + side)
        # A long drooping ear, pink inside: it shows either side of the head from behind.
        add_shapes(ear, [shape("box", [0.1, 0.02, 0.05], [0.02 * tilt, -0.02, 0.005], [0.86, 0.6, 0.58]),
                         shape("box", [0.08, 0.035, 0.06], [0.09 * tilt, -0.015, 0], [0.93, 0.91, 0.86])])
    tail = find(root, "Tail")
    add_shapes(tail, [shape("sphere", [0.09, 0.12, 0.08], [0, 0.09, -0.01], [0.86, 0.83, 0.77])])
    head = find(root, "Head")
    # Eyes on the sides of the head and a darker muzzle.
    add_shapes(head, [shape("sphere", [0.04, 0.04, 0.04], [-0.1, 0.04, 0.06], [0.12, 0.09, 0.05]),
                      shape("sphere", [0.04, 0.04, 0.04], [0.1, 0.04, 0.06], [0.12, 0.09, 0.05])])
    body = find(root, "Body")
    # A darker stripe down the back (the body capsule lies along Z after its turn: local Y).
    add_shapes(body, [shape("box", [0.12, 0.9, 0.06], [0, 0, -0.2], [0.8, 0.76, 0.68])])


def dress_rifle(root):
    # The wooden body becomes stock and fore-end; barrel, receiver, magazine and sight are metal.
    add_shapes(root, [shape("box", [0.035, 0.035, 0.55], [0, 0.045, 0.62], METAL),
                      shape("box", [0.09, 0.11, 0.32], [0, 0.04, 0.12], METAL),
                      shape("box", [0.05, 0.2, 0.09], [0, -0.14, 0.14], METAL),
                      shape("box", [0.045, 0.05, 0.2], [0, 0.14, 0.1], [0.07, 0.07, 0.08]),
                      shape("box", [0.03, 0.09, 0.03], [0, -0.1, 0.0], METAL)])


def rewrite(path, fn):
    data = json.loads(path.read_text())
    before = json.dumps(data, sort_keys=True)
    fn(data)
    if json.dumps(data, sort_keys=True) != before:
        path.write_text(json.dumps(data, indent=1) + "\n")
        print("wrote", path.relative_to(ROOT))


# The play scene's hand-placed people carry a copy of their tag's figure (a scene cannot change
# a template's components), so they are dressed as their tag's crowd walker is.
TAG_FIGURE = {"1": "pedestrian_1", "2": "pedestrian_2", "3": "pedestrian_3", "4": "pedestrian_4",
              "5": "pedestrian_5", "girl": "pedestrian_girl", "Human": "pedestrian_human"}


def dress_scene_people(path):
    """The scene keeps one root object per line: only the people's lines are rewritten."""
    lines = path.read_text().split("\n")
    changed = False
    for i, line in enumerate(lines):
        body = line.strip()
        if not body.startswith('{"name": "Pedestrian '):
            continue
        comma = body.endswith(",")
        obj = json.loads(body[:-1] if comma else body)
        name = TAG_FIGURE.get(obj.get("tag"))
        figure = find(obj, "Body")
        if name is None or figure is None:
            continue
        before = json.dumps(obj, sort_keys=True)
        dress_pedestrian(name, figure)
        if json.dumps(obj, sort_keys=True) != before:
            indent = line[:len(line) - len(line.lstrip())]
            lines[i] = indent + json.dumps(obj, ensure_ascii=False) + ("," if comma else "")
            changed = True
    if changed:
        path.write_text("\n".join(lines))
        print("wrote", path.relative_to(ROOT))


def main():
    for name in PEDESTRIAN_HAIR:
        rewrite(RES / "city" / (name + ".json"), lambda d, n=name: dress_pedestrian(n, d))
    dress_scene_people(ROOT / "content" / "scenes" / "Gameplay.json")
    rewrite(RES / "goat" / "goat_model.json", dress_goat)
    rewrite(RES / "weapons" / "rifle.json", dress_rifle)


if __name__ == "__main__":
    main()
