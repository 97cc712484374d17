#pragma once
// How the shape shader paints an instance beyond its flat colour. The number travels in the
// instance's `look.x`; the shader's branches read the same numbers, so keep them in step.

namespace hw::render::look {

enum class Material {
  Plain = 0,
  Facade = 1,    // a building's walls: rows of windows, ledges, a ground floor with doors; look.y = style 0..1
  Signal = 2,    // a traffic-light head: the lamp shows on the face along look.y's axis (0 = x, 2 = z)
                 // on look.z's side (+1, -1; 0 = both), the rest is a dark housing
  Glow = 3,      // lit from within (lamp glass, lit windows): look.y = strength
  Ground = 4,    // grass and soil with a soft mottle
  Paving = 5,    // sidewalk slabs in a grid
  Asphalt = 6,   // the road, grainy
  Foliage = 7,   // tree crowns: shaded clumps
  Water = 8,     // the sea past the ground's edge: sky reflection
  Far = 9,       // hills and towers far off: half the fog, no shadow
  Sign = 10,     // a road sign: a white border on its face
  VehicleGlass = 11,  // a vehicle's glass: look.y 1 = a whole pane, 0 = a cabin's windows between pillars
};

}  // namespace hw::render::look
