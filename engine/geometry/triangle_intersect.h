// Triangle against triangle intersection: the interval-overlap test on the line where the two
// triangles' planes meet, with a coplanar fallback that crosses edges and tests containment.
// Pure functions on plain points; nothing is stored.
#pragma once

// True when the triangles V0 V1 V2 and U0 U1 U2 touch or cross. Plane distances below 1e-6
// count as zero, so nearly coplanar triangles are handed to CoplanarTrianglesIntersect.
bool TrianglesIntersect(const float (&V0)[3], const float (&V1)[3], const float (&V2)[3],
                        const float (&U0)[3], const float (&U1)[3], const float (&U2)[3]);

// True when two triangles lying in one plane, whose normal is N, overlap: an edge of one crosses
// an edge of the other, or one triangle's first corner lies inside the other.
bool CoplanarTrianglesIntersect(const float (&N)[3], const float (&V0)[3], const float (&V1)[3],
                                const float (&V2)[3], const float (&U0)[3], const float (&U1)[3],
                                const float (&U2)[3]);
