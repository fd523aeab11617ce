// The entity parser and text helpers of TBSP: finds the entity blocks of the entities lump, rewrites each into
// key=value lines and fills a TBSPentity from the keys the game knows. Needs only the framework's banks and
// string functions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/maths.h"
#include "framework/bank.h"
#include "framework/maths.h"
#include "framework/runtime.h"
#include "framework/text.h"
#include "game/bsp.h"

// The entities lump ---------------------------------------------------------------------------

void TBSP::ParseEntityLump(const std::string& lump) {
  const auto length = static_cast<int64_t>(lump.size());
  // The last two bytes of the lump (a line feed and the closing zero) stay out of the bank.
  TBankPtr bank = CreateBank(length);
  for (int64_t i = 0; i < length - 2; ++i) PokeBankByte(bank, i, static_cast<uint8_t>(lump[static_cast<size_t>(i)]));
  std::vector<int64_t> blocks;  // where each block opens
  for (int64_t i = 0; i + 2 < length; ++i) {
    if (PeekBankByte(bank, i) == '{' && PeekBankByte(bank, i + 1) == '\n' && PeekBankByte(bank, i + 2) == '"') {
      blocks.push_back(i);
    }
  }
  // A block without its closing brace ends where the next one opens, so no byte is read for
  // more than one block and the parse stays linear in the lump.
  for (size_t k = 0; k < blocks.size(); ++k) {
    ParseEntity(bank, blocks[k] + 2, k + 1 < blocks.size() ? blocks[k + 1] : BankSize(bank));
  }
  for (const auto& c : TBSPentityclass::list) PrintLine(FormatText(std::to_string(c->cnt), 4) + " " + c->ClassName);
  PrintLine(FormatText(std::to_string(BSP_EntityCount), 4) + " Entities found.");
}

int TBSP::ParseEntity(const TBankPtr& bank, int64_t position, int64_t end) {
  auto entity = TBSPentity::Create();
  // A block without its closing brace ends at `end` (the lump's end at most).
  std::string text;
  end = std::min(end, BankSize(bank));
  for (int64_t p = position; p < end; ++p) {
    const int c = PeekBankByte(bank, p);
    if (c == '}') break;
    text += StringFromChar(c);
  }
  text = text.size() >= 2 ? text.substr(0, text.size() - 2) : std::string();
  text = ReplaceAll(text, "\" \"", "=");
  text = ReplaceAll(text, " ", "*");
  text = ReplaceAll(text, "\"", "");
  text = ReplaceAll(text, ";", "");
  GetEntityValues(entity, text);
  return 0;
}

// Text helpers ----------------------------------------------------------------------------------

std::string TBSP::PatchUTF(const std::string& text) {
  static const struct {
    const char* pair;
    char letter;
  } kLetters[] = {
      {"\xC3\xA4", '\xE4'}, {"\xC3\x84", '\xC4'}, {"\xC3\xB6", '\xF6'}, {"\xC3\x96", '\xD6'},
      {"\xC3\xBC", '\xFC'}, {"\xC3\x9C", '\xDC'}, {"\xC3\x9F", '\xDF'},
  };
  std::string out = text;
  for (const auto& l : kLetters) out = ReplaceAll(out, l.pair, std::string(1, l.letter));
  return out;
}

std::string TBSP::SearchBetween(const std::string& text, const std::string& start, const std::string& end,
                                int from) {
  const int a = FindSubstring(text, start, from) + static_cast<int>(start.size());
  const int b = FindSubstring(text, end, a);
  if (b == 0) return SubstringAt(text, a, static_cast<int>(text.size()));
  return SubstringAt(text, a, b - a);
}

std::string TBSP::GetSingleValue(const std::string& key, const std::string& text) {
  if (FindSubstring(text, key) == 0) return "";
  return SearchBetween(text, key, "\n", 1);
}

std::string TBSP::GetSingleText(const std::string& key, const std::string& text) {
  const std::string copy = ReplaceAll(ReplaceAll(text, "*", " "), "'", "\"");
  if (FindSubstring(copy, key) == 0) return "";
  return TrimBlanks(SearchBetween(copy, key, "\n", 1));
}

float TBSP::RoundValue(float f) { return static_cast<float>(f < 0 ? Ceil(f) : Floor(f)); }

int TBSP::SplitString(const std::string& text, const std::string& separator) {
  for (auto& part : SplitParts) part.clear();
  int separators = 0;
  for (char c : text) {
    if (std::string(1, c) == separator) {
      ++separators;
      if (separators < static_cast<int>(SplitParts.size())) SplitParts[static_cast<size_t>(separators)].clear();
    } else if (separators < static_cast<int>(SplitParts.size())) {
      SplitParts[static_cast<size_t>(separators)] += c;
    }
  }
  return separators;
}

std::string TBSP::BSP_ZERO(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<size_t>(width) - text.size(), '0') + text;
}

std::string TBSP::ReadChar(const TStreamPtr& stream, int n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n < 0 ? 0 : n));
  if (!bytes.empty()) stream->Read(bytes.data(), bytes.size());
  return BspChars(bytes);
}

std::string TBSP::FormatText(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Entity values ---------------------------------------------------------------------------------

namespace {

float ValueFloat(const std::string& key, const std::string& text) {
  return StringToFloat(TBSP::GetSingleValue(key, text));
}
int ValueInt(const std::string& key, const std::string& text) { return StringToInt(TBSP::GetSingleValue(key, text)); }

// A colour channel: the integer part of a whole number, held to the int range, since a hostile
// value (or one too long for a float) would not fit; NaN gives 0.
int ChannelValue(float whole) { return SaturatingCast<int>(whole); }

}  // namespace

int TBSP::GetEntityValues(const std::shared_ptr<TBSPentity>& e, const std::string& raw) {
  e->angle = 0;
  const std::string text = PatchUTF(raw);
  e->ClassName = GetSingleValue("classname=", text);
  e->Scale = ValueFloat("modelscale=", text);
  e->model = GetSingleText("model=", text);
  e->targetname = GetSingleValue("targetname=", text);
  e->target = GetSingleValue("target=", text);
  e->targetmap = GetSingleValue("targetmap=", text);
  e->pressed = ValueInt("pressed=", text);
  e->spawnflags = ValueInt("spawnflags=", text);
  e->angle = ValueFloat("angle=", text) - 90;
  e->gold = ValueFloat("gold=", text);
  e->items = GetSingleText("items=", text);
  e->health = ValueFloat("health=", text);
  e->textmessage = GetSingleText("text=", text);
  e->questiontext = GetSingleText("questiontext=", text);
  e->questionyes = GetSingleText("questionyes=", text);
  e->questionno = GetSingleText("questionno=", text);
  e->light = ValueInt("light=", text);
  e->shadow = ValueInt("_cs=", text);

  if (auto counter = TBSPentityclass::map.ValueForKey(e->ClassName)) {
    ++counter->cnt;
  } else {
    counter = TBSPentityclass::Create();
    counter->ClassName = e->ClassName;
    counter->cnt = 1;
    TBSPentityclass::map.Insert(e->ClassName, counter);
  }
  if (e->Scale == 0) e->Scale = 1;
  ++BSP_EntityCount;

  if (FindSubstring(text, "angle=") != 0) {
    e->angle = ValueFloat("angle=", text);
    e->yaw = e->angle;
  }
  // Positions are z-up in the file: its second coordinate is the engine's z, its third the y.
  for (const char* key : {"origin=", "position="}) {
    if (FindSubstring(text, key) == 0) continue;
    SplitString(GetSingleValue(key, text), "*");
    e->x = static_cast<float>(Floor(StringToFloat(SplitParts[0])));
    e->y = static_cast<float>(Floor(StringToFloat(SplitParts[2])));
    e->z = static_cast<float>(Floor(StringToFloat(SplitParts[1])));
  }
  if (FindSubstring(text, "_color=") != 0) {
    SplitString(GetSingleValue("_color=", text), "*");
    e->r = ChannelValue(RoundValue(StringToFloat(SplitParts[0]) * 255));
    e->g = ChannelValue(RoundValue(StringToFloat(SplitParts[1]) * 255));
    e->b = ChannelValue(RoundValue(StringToFloat(SplitParts[2]) * 255));
  }
  if (FindSubstring(text, "angles=") != 0) {
    SplitString(GetSingleValue("angles=", text), "*");
    e->pitch = static_cast<float>(FloatMod(360 - StringToFloat(SplitParts[2]), 360));
    e->yaw = StringToFloat(SplitParts[1]);
    e->roll = -StringToFloat(SplitParts[0]);
    if (e->angle != e->yaw) e->yaw = e->angle;
  }
  return 0;
}
