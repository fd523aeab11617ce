/*
 * Copies six named shader sources from SOURCE_DIR/scripts, read in binary mode, to scripts/ in the
 * output, throwing with the name of the first file that cannot be opened.
 */
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "builder.h"

namespace assets {

void CopyScripts(Output& out, const std::string& source_dir) {
  for (const char* name : {"map.vert.glsl", "map.frag.glsl", "model.vert.glsl", "model.frag.glsl", "fireplace.vert.glsl",
                           "fireplace.frag.glsl"}) {
    std::ifstream f(source_dir + "/scripts/" + name, std::ios::binary);
    if (!f) throw std::runtime_error(std::string("missing shader source ") + name);
    std::ostringstream s;
    s << f.rdbuf();
    out.WriteText(std::string("scripts/") + name, s.str());
  }
}

}  // namespace assets
