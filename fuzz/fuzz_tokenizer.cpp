// The tokenizer under every lexical convention the grammars use (picked by the first byte),
// driven through all its reads over the rest of the input. Every read must stay inside the
// text and leave the position where the reads promise.
#include <string>

#include "engine/frontend/tokenizer/parser.h"
#include "fuzz_support.h"

using kv::engine::TfsParser;

namespace {

void configure(TfsParser& p, std::uint8_t cfg) {
  p.SkipEOL = (cfg & 1) == 0;
  if (cfg & 2) p.SkipChar = "_";
  switch ((cfg >> 2) & 3) {
    case 1:  // C-like
      p.CommentBlock1 = "/*,*/";
      p.CommentBlock2 = "";
      break;
    case 2:  // Basic-like
      p.CommentLine1 = "'";
      p.CommentLine2 = "rem";
      p.CommentBlock1 = "";
      p.CommentBlock2 = "";
      break;
    case 3:  // odd settings a grammar could still hold
      p.CommentBlock1 = "<<,>>>";
      p.CommentBlock2 = ",";
      p.CommentLine2 = "#";
      break;
    default:
      break;
  }
  if (cfg & 16) p.StringQuotes = "\"";
  if (cfg & 32) p.HexSequence = "0x";
  if (cfg & 64) {
    p.AddKeyword("begin");
    p.AddKeyword("end");
    p.AddKeyword("\xC5\xF1\xEB\xE8");
  }
  if (cfg & 128) p.SetIdentChars("abcxyz_0123456789\xE0\xE1");
}

void check(const TfsParser& p) {
  if (p.Position() < 1 || p.Position() > p.Size() + 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TfsParser p;
  configure(p, data[0]);
  p.SetText(kv::fuzz::AsText(data + 1, size - 1));
  // Each round tries every read once; a round that moves nothing steps one character on.
  for (int guard = 0; p.Position() <= p.Size() && guard < 100000; ++guard) {
    const int before = p.Position();
    for (int op = 0; op < 7; ++op) {
      const int start = p.Position();
      std::string token;
      switch ((op + guard) % 7) {
        case 0:
          token = p.ReadWord();
          break;
        case 1:
          token = p.ReadIdent();
          break;
        case 2:
          token = p.ReadNumber();
          break;
        case 3:
          token = p.ReadString();
          break;
        case 4:
          token = p.ReadSymbol();
          break;
        case 5:
          (void)p.AtLineEnd();
          break;
        case 6:
          if (p.ReadSymbol() == "<") token = p.ReadBracketText();
          break;
      }
      check(p);
      if (p.Position() < start) __builtin_trap();
      (void)p.PositionText();
      (void)p.PositionText(p.TokenStart());
    }
    if (p.Position() == before) p.SetPosition(before + 1);
  }
  return 0;
}
