/*
 * Each setter reads a whole vector from the object, replaces one component through with() and
 * writes the whole vector back. Nothing is kept between calls, so setting two axes takes two full
 * read and write rounds.
 */
#include "frame/TransformExtension.h"

namespace bg {

namespace {
// `v` is a copy, so the caller's vector is untouched. `axis` must be 0, 1 or 2, for x, y and z:
// with({1, 2, 3}, 1, 9) gives {1, 9, 3}.
glm::vec3 with(glm::vec3 v, int axis, float value) {
  v[axis] = value;
  return v;
}
}  // namespace

void TransformExtension::SetGlobalPosX(GameObject& t, float x) { t.setPosition(with(t.position(), 0, x)); }
void TransformExtension::SetGlobalPosY(GameObject& t, float y) { t.setPosition(with(t.position(), 1, y)); }
void TransformExtension::SetGlobalPosZ(GameObject& t, float z) { t.setPosition(with(t.position(), 2, z)); }

void TransformExtension::SetLocalPosX(GameObject& t, float x) { t.setLocalPosition(with(t.localPosition(), 0, x)); }
void TransformExtension::SetLocalPosY(GameObject& t, float y) { t.setLocalPosition(with(t.localPosition(), 1, y)); }
void TransformExtension::SetLocalPosZ(GameObject& t, float z) { t.setLocalPosition(with(t.localPosition(), 2, z)); }

// One orientation can be described by several Euler triples, so the two angles kept are those read
// back, which may differ from the ones last set.
void TransformExtension::SetGlobalEulerX(GameObject& t, float x) { t.setEulerAngles(with(t.eulerAngles(), 0, x)); }
void TransformExtension::SetGlobalEulerY(GameObject& t, float y) { t.setEulerAngles(with(t.eulerAngles(), 1, y)); }
void TransformExtension::SetGlobalEulerZ(GameObject& t, float z) { t.setEulerAngles(with(t.eulerAngles(), 2, z)); }

void TransformExtension::SetLocalEulerX(GameObject& t, float x) {
  t.setLocalEulerAngles(with(t.localEulerAngles(), 0, x));
}
void TransformExtension::SetLocalEulerY(GameObject& t, float y) {
  t.setLocalEulerAngles(with(t.localEulerAngles(), 1, y));
}
void TransformExtension::SetLocalEulerZ(GameObject& t, float z) {
  t.setLocalEulerAngles(with(t.localEulerAngles(), 2, z));
}

void TransformExtension::SetLocalScaleX(GameObject& t, float x) { t.setLocalScale(with(t.localScale(), 0, x)); }
void TransformExtension::SetLocalScaleY(GameObject& t, float y) { t.setLocalScale(with(t.localScale(), 1, y)); }
void TransformExtension::SetLocalScaleZ(GameObject& t, float z) { t.setLocalScale(with(t.localScale(), 2, z)); }

}  // namespace bg
