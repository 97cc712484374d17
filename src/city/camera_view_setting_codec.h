/*
 * Reads a camera view record from JSON and copies one between objects, leaving each member to the
 * codec of its own type.
 */
#pragma once
// How a camera view record is written in a scene file:
// {"cameraViews": ["Car/View1"], "distance": 5, "height": 2, "Angle": 10}; any key may be left out.

#include "city/camera_view_setting.h"
#include "platform/scene/field_codec.h"

#include <nlohmann/json.hpp>

namespace hw::scene {

template <>
struct FieldCodec<city::CameraViewSetting> {
  static void load(city::CameraViewSetting& v, const nlohmann::json& j, LoadContext& ctx) {
    // Null is accepted and resets the record to its defaults.
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_object())
      throw FieldError(
          "expects a camera view record {\"cameraViews\": [...], \"distance\": ..., \"height\": ..., \"Angle\": ...}");
    // Filled separately and moved into v only at the end, so a bad key or value leaves v as it
    // was. Keys left out keep the defaults, not v's earlier values.
    city::CameraViewSetting out;
    for (const auto& [key, value] : j.items()) {
      try {
        if (key == "cameraViews")
          FieldCodec<std::vector<ObjectRef>>::load(out.cameraViews, value, ctx);
        else if (key == "distance")
          FieldCodec<float>::load(out.distance, value, ctx);
        else if (key == "height")
          FieldCodec<float>::load(out.height, value, ctx);
        else if (key == "Angle")
          FieldCodec<float>::load(out.Angle, value, ctx);
        else
          throw FieldError("has no key '" + key + "' (it has cameraViews, distance, height, Angle)");
      } catch (const FieldError& e) {
        // Puts the key in front of the inner message, so the error tells which entry failed.
        throw FieldError("key '" + key + "' " + e.what());
      }
    }
    v = std::move(out);
  }
  // Object references go through their codec with the copy context; the plain numbers are simply
  // assigned.
  static void copy(const city::CameraViewSetting& s, city::CameraViewSetting& d, const CopyContext& ctx) {
    FieldCodec<std::vector<ObjectRef>>::copy(s.cameraViews, d.cameraViews, ctx);
    d.distance = s.distance;
    d.height = s.height;
    d.Angle = s.Angle;
  }
};

}  // namespace hw::scene
