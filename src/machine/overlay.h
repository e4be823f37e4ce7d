#pragma once
#include "core/machine_types.h"
#include "nc/gcode_line.h"

namespace mivora {

// A base point with every coordinate that a record gives put in its place: how a record
// that names only some axes continues from where the last one ended.
inline Osy Overlay(Osy base, const Osy& given)
{
  if (IsGiven(given.x))
    base.x = given.x;
  if (IsGiven(given.y))
    base.y = given.y;
  if (IsGiven(given.z))
    base.z = given.z;
  return base;
}

}  // namespace mivora
