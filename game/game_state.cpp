// The game's program-wide state; see game_state.h.
#include "game/game_state.h"

#include <cmath>

#include "engine/scene/maths.h"
#include "framework/stream.h"
#include "game/bsp.h"

GameState& Game() {
  // Built on the first call and kept until exit, so every caller shares one object.
  static GameState state;
  return state;
}

int Clock() { return static_cast<int>(timeGetTime()); }

namespace {
bool InGrid(int column, int row) { return column >= 0 && row >= 0 && column < kGridCells && row < kGridCells; }
}  // namespace

int GridCell(float coordinate) {
  // A NaN becomes kGridCells and so turns into -1. For example, -300 gives 300 / 128 = 2.34, which
  // is cell 2, and 4700 gives 36, which is -1.
  const int cell = SaturatingCast<int>(std::fabs(coordinate) / kCellSize, kGridCells);
  return cell < kGridCells ? cell : -1;  // NaN gives kGridCells
}

std::shared_ptr<TBSPentity> GridEntity(int column, int row) {
  if (!InGrid(column, row)) return nullptr;
  // Cells that were never set hold an empty pointer.
  return Game().entity_grid[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

void SetGridEntity(int column, int row, const std::shared_ptr<TBSPentity>& entity) {
  if (!InGrid(column, row)) return;
  Game().entity_grid[static_cast<size_t>(column)][static_cast<size_t>(row)] = entity;
}

std::string ReadWholeFile(const std::string& path) {
  TStreamPtr stream = OpenFileForReading(path);
  if (!stream) return "";
  // Reads the file's whole length in one call.
  std::string text = StreamReadString(stream, GetFileSize(stream));
  CloseStream(stream);
  return text;
}
