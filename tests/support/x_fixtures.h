// Small .x texts for tests and fuzz seeds, and builders for the blocks they are made of.
#pragma once

#include <string>
#include <vector>

namespace x_fixtures {

inline const std::string kHeader = "xof 0302txt 0032\n";

// A Mesh block: "count; x;y;z;, ...;; count; n;i,j,k;, ...;;" and the given nested blocks.
inline std::string MeshBlock(const std::string& vertices, const std::string& faces, const std::string& nested = "",
                             const std::string& name = "") {
  return "Mesh " + name + " {\n" + vertices + "\n" + faces + "\n" + nested + "}\n";
}

inline std::string Frame(const std::string& name, const std::string& body) {
  return "Frame " + name + " {\n" + body + "}\n";
}

// A FrameTransformMatrix of the 16 numbers given, comma-separated.
inline std::string MatrixBlock(const std::string& numbers) { return "FrameTransformMatrix {\n" + numbers + ";;\n}\n"; }

inline std::string Translation(float x, float y, float z) {
  return MatrixBlock("1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) + "," +
                std::to_string(z) + ",1");
}

inline std::string Material(const std::string& name, const std::string& rgba, const std::string& nested = "") {
  return "Material " + name + " {\n " + rgba + ";;\n 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n" + nested + "}\n";
}

// A unit square of four vertices, as one quad face.
inline const std::string kSquareVertices = "4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;";
inline const std::string kSquareQuad = "1;\n 4;0,1,2,3;;";

// A unit cube with hard edges as exporters write it: 8 corners, 6 normals and 6 quads, each quad
// naming its own normal at all four corners. Face f lies in the plane where coordinate
// kCubeFaceAxis[f] is kCubeFaceSide[f] and faces outward.
inline const int kCubeFaceAxis[6] = {2, 2, 1, 1, 0, 0};
inline const int kCubeFaceSide[6] = {0, 1, 0, 1, 0, 1};
inline const std::string kHardCube =
    "Mesh cube {\n 8;\n 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;\n"
    " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;\n"
    " MeshNormals {\n  6;\n  0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;\n"
    "  6;\n  4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;\n }\n}\n";

// A file with most of what the reader reads: templates, comments, top-level materials, nested
// frames with matrices, quads and triangles, normals, coordinates, a material list with
// references and a material of its own, and a number with an exponent.
inline const std::string kFullFile = kHeader +
    "// exported for the tests\n"
    "# a second comment line\n"
    "template Mesh {\n <3d82ab44-62da-11cf-ab39-0020af71e433>\n DWORD nVertices;\n array Vector vertices[nVertices];\n [...]\n}\n"
    "Material Red {\n 1.0;0.0;0.0;1.0;;\n 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n}\n"
    "Material Blue {\n 0.0;0.0;1.0;0.5;;\n 20.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n"
    "  TextureFilename { \"blue.png\"; }\n}\n"
    "Frame Root {\n"
    " FrameTransformMatrix {\n  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,5.0,1.0;;\n }\n"
    " Frame Body {\n"
    "  FrameTransformMatrix {\n   2.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;;\n  }\n"
    "  Mesh body {\n"
    "   6;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;,\n 2.0;0.0;0.0;,\n 2.0;1.5e-3;0.0;;\n"
    "   3;\n 4;0,1,2,3;,\n 3;1,4,5;,\n 4;1,4,5,2;;\n"
    "   MeshNormals {\n 6;\n 0.0;0.0;1.0;,\n 0.0;0.0;1.0;,\n 0.0;0.0;1.0;,\n 0.0;0.0;1.0;,\n 0.0;0.0;1.0;,\n 0.0;0.0;1.0;;\n"
    "    3;\n 4;0,1,2,3;,\n 3;1,4,5;,\n 4;1,4,5,2;;\n   }\n"
    "   MeshTextureCoords {\n 6;\n 0.0;0.0;,\n 1.0;0.0;,\n 1.0;1.0;,\n 0.0;1.0;,\n 0.5;0.5;,\n 0.25;0.75;;\n   }\n"
    "   MeshMaterialList {\n 3;\n 3;\n 0,\n 1,\n 2;;\n { Red }\n { Blue }\n"
    "    Material Own {\n 0.0;1.0;0.0;1.0;;\n 1.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n    }\n   }\n"
    "  }\n"
    " }\n"
    "}\n";

}  // namespace x_fixtures
