// One-line setters for single components of a transform's position, rotation and scale. Each keeps
// the other components as they read at the call; the "Only" forms set one axis and zero the other two.
// World rotations are Euler angles in degrees as the transform reads them back (each in [0, 360)).
#pragma once

#include "platform/core/GameObject.h"

namespace bg {

// Stateless shorthands over the setters of GameObject, which hold the actual pose. The Reset,
// "Only" and SetScale forms write a complete vector without reading the old one, so their result
// does not depend on the pose before the call. The plain single-axis forms, defined in the source
// file, read the current vector first and change one component of it. Every form takes a
// reference, so the caller must have checked that the object exists.
struct TransformExtension {
  static void SetActive(GameObject& target, bool value) { target.setActive(value); }

  // Goes to the world origin, wherever the parent stands; ResetLocalPos goes to the parent's
  // origin instead.
  static void ResetGlobalPos(GameObject& target) { target.setPosition(glm::vec3(0.0f)); }
  static void SetGlobalPosX(GameObject& target, float x);
  static void SetGlobalPosY(GameObject& target, float y);
  static void SetGlobalPosZ(GameObject& target, float z);

  static void ResetLocalPos(GameObject& target) { target.setLocalPosition(glm::vec3(0.0f)); }
  static void SetLocalPosX(GameObject& target, float x);
  static void SetLocalPosY(GameObject& target, float y);
  static void SetLocalPosZ(GameObject& target, float z);
  // From a local position of (1, 2, 3), x = 5 gives (5, 0, 0) here, while SetLocalPosX gives (5,
  // 2, 3).
  static void SetOnlyLocalPosX(GameObject& target, float x) { target.setLocalPosition({x, 0.0f, 0.0f}); }
  static void SetOnlyLocalPosY(GameObject& target, float y) { target.setLocalPosition({0.0f, y, 0.0f}); }
  static void SetOnlyLocalPosZ(GameObject& target, float z) { target.setLocalPosition({0.0f, 0.0f, z}); }

  static void ResetGlobalRot(GameObject& target) { target.setEulerAngles(glm::vec3(0.0f)); }
  static void SetGlobalEulerX(GameObject& target, float x);
  static void SetGlobalEulerY(GameObject& target, float y);
  static void SetGlobalEulerZ(GameObject& target, float z);
  // Drops any tilt about the other two axes, so the outcome is the same whatever triple the old
  // rotation read back as.
  static void SetOnlyGlobalEulerX(GameObject& target, float x) { target.setEulerAngles({x, 0.0f, 0.0f}); }
  static void SetOnlyGlobalEulerY(GameObject& target, float y) { target.setEulerAngles({0.0f, y, 0.0f}); }
  static void SetOnlyGlobalEulerZ(GameObject& target, float z) { target.setEulerAngles({0.0f, 0.0f, z}); }

  static void ResetLocalRot(GameObject& target) { target.setLocalEulerAngles(glm::vec3(0.0f)); }
  static void SetLocalEulerX(GameObject& target, float x);
  static void SetLocalEulerY(GameObject& target, float y);
  static void SetLocalEulerZ(GameObject& target, float z);
  static void SetOnlyLocalEulerX(GameObject& target, float x) { target.setLocalEulerAngles({x, 0.0f, 0.0f}); }
  static void SetOnlyLocalEulerY(GameObject& target, float y) { target.setLocalEulerAngles({0.0f, y, 0.0f}); }
  static void SetOnlyLocalEulerZ(GameObject& target, float z) { target.setLocalEulerAngles({0.0f, 0.0f, z}); }

  // The neutral scale is one, not zero as in the other resets; a zero scale would collapse the
  // object to a point.
  static void ResetScale(GameObject& target) { target.setLocalScale(glm::vec3(1.0f)); }
  static void SetScale(GameObject& target, float x, float y, float z) { target.setLocalScale({x, y, z}); }
  static void SetLocalScaleX(GameObject& target, float x);
  static void SetLocalScaleY(GameObject& target, float y);
  static void SetLocalScaleZ(GameObject& target, float z);
};

}  // namespace bg
