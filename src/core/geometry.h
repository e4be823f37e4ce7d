#pragma once
// Arithmetic on axis triples and the plane geometry shared by the NC parser, the program
// analysis and the motion code: direction angles, distances, arc centres and boxes.
//
// A plane is chosen by its selector: 1 = XY, 2 = XZ, 3 = YZ; its first and second axis
// are the pair in that order. Any other selector makes the plane routines return 0 or
// leave their outputs alone. Angles are radians from the first axis toward the second,
// in [0, 2π). A positive sweep runs counter-clockwise.
#include "core/machine_types.h"

namespace mivora {

// Component-wise, computed in double precision and stored as Single.
Osy OsyAdd(const Osy& a, const Osy& b);
Osy OsySub(const Osy& a, const Osy& b);
double OsyMax(const Osy& a);
double OsyMin(const Osy& a);

double PlaneAngle(int p, const Osy& A, const Osy& B);
double PlaneDistance(int p, const Osy& A, const Osy& B);
double Distance3(const Osy& A, const Osy& B);
// Every component differs by at most 0.000001.
bool SamePoint(const Osy& A, const Osy& B);

// Into [0, 2π) by one turn at most, then snapped to 0, π/2, π or 3π/2 when within 1e-15.
double NormAngle(double angle);

// Centre and radius of the arc from A to B with sweep s. Only the plane's two axes of
// centre are written. A sweep without extent (0 or a whole turn) or a plane selector
// outside 1..3 gives radius 0 and leaves centre alone.
void ArcCentreRadius(int p, const Osy& A, const Osy& B, double s, Osy& centre, double& radius);
double ArcStartAngle(int p, const Osy& A, const Osy& B, double s);
double ArcEndAngle(int p, const Osy& A, const Osy& B, double s);

// Bounding box of an arc of at most half a turn; components below 0.000001 in size
// become 0.
void ArcBox(int p, const Osy& A, const Osy& B, double s, Osy& minimum, Osy& maximum);

// Cosine of the corner at V between V→P and V→N; 0 when either leg is (almost) zero.
double CornerCosine(const OsyInt& P, const OsyInt& V, const OsyInt& N);

}  // namespace mivora
