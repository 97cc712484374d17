#pragma once
// Builds the tiles of a Recast/Detour navigation mesh from NavGeometry.

#include "platform/nav/nav_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hw::nav {

struct BuildSettings {
  float cellSize = 0.3f;              // metres, across the ground
  float cellHeight = 0.05f;           // metres, up; the mesh's heights are this close to the ground
  float agentHeight = 1.8f;           // metres of headroom a walker needs
  float agentRadius = 0.3f;           // metres kept clear of walls
  float agentMaxClimb = 0.35f;        // metres; a kerb is climbed, a wall is not
  float agentMaxSlope = 45.0f;        // degrees
  int tileSize = 128;                 // cells per tile side, 16 ... 1024
  float regionMinSize = 6.0f;         // cells (side of the smallest island kept)
  float regionMergeSize = 20.0f;      // cells (side below which regions merge)
  float edgeMaxLength = 12.0f;        // metres
  float edgeMaxError = 1.3f;          // cells
  float detailSampleDistance = 6.0f;  // cells; 0 keeps only the polygons' own vertices
  float detailSampleMaxError = 1.0f;  // cells
  int threads = 4;                    // tiles built at once, 1 ... 16
};

/// One tile's Detour data as dtCreateNavMeshData makes it.
struct TileBlob {
  int x = 0, y = 0;
  std::vector<unsigned char> data;
};

struct BuiltMesh {
  float origin[3] = {0, 0, 0};
  float tileWidth = 0.0f;  // metres
  int maxTiles = 0;
  int maxPolys = 0;  // per tile
  std::vector<TileBlob> tiles;
};

/// A digest of the geometry and the settings: equal inputs give equal meshes.
uint64_t hashInput(const NavGeometry& geometry, const BuildSettings& settings);

/// Every tile with walkable ground; nullopt (reason in `error`) when the settings are out of
/// range or Recast fails.
std::optional<BuiltMesh> buildMesh(const NavGeometry& geometry, const BuildSettings& settings, std::string* error);

}  // namespace hw::nav
