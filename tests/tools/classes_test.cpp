// The base classes seen from scripts, through scriptrun: every member of every class, the
// inherited and default ones included, each error with its text, and script lists handed to
// the calculator's functions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/small_disk.h"

namespace {

using Result = kv::test::CommandResult;

// A fresh directory per run, holding the script; files the script makes land there.
Result runScript(const std::string& body, bool app) {
  // mkdtemp replaces the trailing XXXXXX in place. On failure the empty Result that is returned
  // matches no expected output, so the case fails.
  std::string dir = ::testing::TempDir() + "kv_classes_XXXXXX";
  if (!::mkdtemp(dir.data())) return {};
  {
    // Binary mode writes the script's bytes unchanged, including high-bit characters in some
    // scripts.
    std::ofstream f(dir + "/s.pas", std::ios::binary);
    f << body;
  }
  // scriptrun runs inside the directory, so relative names such as l.txt or f.bin land there. 2>&1
  // brings exception text into the compared output, and --app is added only when the case asks for
  // it.
  const std::string command =
      "cd '" + dir + "' && '" + KVORAN_SCRIPTRUN + "' " + (app ? "--app " : "") + "s.pas 2>&1";
  // runCommand returns the combined output and the exit code that the test compares.
  const Result r = kv::test::runCommand(command);
  // The directory is removed after every case, so files a script made never reach the next case.
  std::system(("rm -rf '" + dir + "'").c_str());
  return r;
}

// One script with its whole expected output. Cases that raise expect the output to end with
// "exception: " plus the message, and an exit code of 2.
struct Case {
  // Becomes the parameter suffix of the test name, for example
  // Strings/Classes.PrintTheExpectedOutput/AddInsertDeleteAndDefaultAccess. Names must be unique
  // within each instantiation.
  const char* name;
  // A complete program written to s.pas byte for byte.
  const char* script;
  // Every ShowMessage adds its text plus "\n". For example, sl.Text shows "z!\r\nB\r\nend\r\n"
  // followed by the message's own "\n".
  const char* out;
  // 0 for a script that ends normally; every case that raises expects 2.
  int exitCode = 0;
  // Adds --app to the scriptrun command; only the case that hands lists to the calculator's
  // functions sets it.
  bool app = false;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Classes : public ::testing::TestWithParam<Case> {};

TEST_P(Classes, PrintTheExpectedOutput) {
  const Case& c = GetParam();
  const Result r = runScript(c.script, c.app);
  // Whole-output equality. For example, AddRemoveIndexOf expects "10-1" on its second line:
  // IndexOf(y) is 1, Remove(x) returns x's old index 0, and a second Remove(x) returns -1 once x
  // is gone.
  EXPECT_EQ(r.out, c.out);
  // Checked separately, so a raising case must both print its message and end with code 2.
  EXPECT_EQ(r.exitCode, c.exitCode);
}

// Supplies each case's own name as the parameter name for all the instantiations below.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---- TObject and TPersistent

INSTANTIATE_TEST_SUITE_P(
    Object, Classes,
    ::testing::Values(
        Case{"CreateClassNameAndFree",
             "var o: TObject; p: TPersistent;\n"
             "begin o := TObject.Create; p := TPersistent.Create;\n"
             "  ShowMessage(o.ClassName + ' ' + p.ClassName);\n"
             "  o.Free; p.Free; ShowMessage('done'); end.",
             "TObject TPersistent\ndone\n"},
        Case{"ClassNameAndIsFollowTheObject",
             "var o: TObject;\n"
             "begin o := TStringList.Create;\n"
             "  ShowMessage(o.ClassName);\n"
             "  if o is TStrings then ShowMessage('strings');\n"
             "  if not (o is TList) then ShowMessage('no list');\n"
             "  o := TMemoryStream.Create; ShowMessage(o.ClassName);\n"
             "  if o is TStream then ShowMessage('stream'); end.",
             "TStringList\nstrings\nno list\nTMemoryStream\nstream\n"},
        Case{"FreeOfNilDoesNothing",
             "var o: TObject; begin o := nil; o.Free; ShowMessage('ok'); end.", "ok\n"},
        Case{"AnyOtherMemberOfNilRaises", "var sl: TStringList; begin sl.Add('x'); end.",
             "exception: Object reference is nil\n", 2},
        Case{"AFreedObjectRaisesOnUse",
             "var sl: TStringList; begin sl := TStringList.Create; sl.Free; sl.Add('x'); end.",
             "exception: Invalid object reference (1)\n", 2},
        Case{"AssignCopiesLinesAndObjects",
             "var a, b: TStringList; o: TObject;\n"
             "begin a := TStringList.Create; b := TStringList.Create; o := TObject.Create;\n"
             "  a.AddObject('x', o); a.Add('y'); b.Add('old'); b.Assign(a);\n"
             "  ShowMessage(b.CommaText);\n"
             "  if b.Objects[0] = o then ShowMessage('same object'); end.",
             "x,y\nsame object\n"},
        Case{"AssignOfAnotherClassRaises",
             "var a: TStringList; c: TComponent;\n"
             "begin a := TStringList.Create; c := TComponent.Create(nil); a.Assign(c); end.",
             "exception: Cannot assign a TComponent to a TStringList\n", 2},
        Case{"AssignOfNilRaises",
             "var a: TStringList; begin a := TStringList.Create; a.Assign(nil); end.",
             "exception: Cannot assign a nil to a TStringList\n", 2}),
    caseName);

// ---- TList

INSTANTIATE_TEST_SUITE_P(
    List, Classes,
    ::testing::Values(
        Case{"AddRemoveIndexOf",
             "var l: TList; x, y: TObject;\n"
             "begin l := TList.Create; x := TObject.Create; y := TObject.Create;\n"
             "  ShowMessage(IntToStr(l.Add(x)) + IntToStr(l.Add(y)) + IntToStr(l.Count));\n"
             "  ShowMessage(IntToStr(l.IndexOf(y)) + IntToStr(l.Remove(x)) + "
             "IntToStr(l.Remove(x)));\n"
             "  l.Insert(0, x); l.Insert(2, x);\n"
             "  ShowMessage(IntToStr(l.Count) + IntToStr(l.IndexOf(y)));\n"
             "  l.Delete(0); if l.Items[0] = y then ShowMessage('items');\n"
             "  if l[1] = x then ShowMessage('default');\n"
             "  l[1] := nil; if l[1] = nil then ShowMessage('nil');\n"
             "  l.Items[1] := y; ShowMessage(IntToStr(l.IndexOf(y)));\n"
             "  l.Clear; ShowMessage(IntToStr(l.Count)); l.Free; end.",
             "012\n10-1\n31\nitems\ndefault\nnil\n0\n0\n"},
        Case{"AFreedElementReadsBackStaleAndRaisesOnUse",
             "var l: TList; x: TObject; v: Variant;\n"
             "begin l := TList.Create; x := TObject.Create; l.Add(x); x.Free; v := l[0];\n"
             "  ShowMessage(IntToStr(l.Count) + ' ' + IntToStr(v));\n"
             "  x := l[0]; ShowMessage(x.ClassName); end.",
             "1 2\nexception: Invalid object reference (2)\n", 2},
        Case{"AnIndexOutsideRaises",
             "var l: TList; begin l := TList.Create; l.Add(nil); if l[1] = nil then ; end.",
             "exception: List index out of bounds (1)\n", 2},
        Case{"DeleteOutsideRaises", "var l: TList; begin l := TList.Create; l.Delete(-1); end.",
             "exception: List index out of bounds (-1)\n", 2},
        Case{"InsertPastTheEndRaises",
             "var l: TList; begin l := TList.Create; l.Insert(1, nil); end.",
             "exception: List index out of bounds (1)\n", 2}),
    caseName);

// ---- TStrings and TStringList

INSTANTIATE_TEST_SUITE_P(
    Strings, Classes,
    ::testing::Values(
        Case{"StringsIsAbstract", "var s: TStrings; begin s := TStrings.Create; end.",
             "exception: Cannot create an instance of class TStrings\n", 2},
        Case{"AddInsertDeleteAndDefaultAccess",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create;\n"
             "  ShowMessage(IntToStr(sl.Add('a')) + IntToStr(sl.Add('b')));\n"
             "  sl.Insert(0, 'z'); sl.Insert(3, 'end'); sl.Delete(1);\n"
             "  sl[0] := sl[0] + '!'; sl.Strings[1] := 'B';\n"
             "  ShowMessage(sl.Text);\n"
             "  ShowMessage(IntToStr(sl.Count) + IntToStr(sl.IndexOf('END')) + "
             "IntToStr(sl.IndexOf('q')));\n"
             "  sl.Clear; ShowMessage(IntToStr(sl.Count)); end.",
             "01\nz!\r\nB\r\nend\r\n\n32-1\n0\n"},
        Case{"ObjectsTravelWithTheirLines",
             "var sl: TStringList; a, b: TObject;\n"
             "begin sl := TStringList.Create; a := TObject.Create; b := TObject.Create;\n"
             "  sl.AddObject('b', b); sl.InsertObject(0, 'c', a); sl.Add('a');\n"
             "  sl.Sorted := True; ShowMessage(sl.CommaText);\n"
             "  ShowMessage(IntToStr(sl.IndexOfObject(b)) + IntToStr(sl.IndexOfObject(a)));\n"
             "  sl.Objects[0] := a; ShowMessage(IntToStr(sl.IndexOfObject(a)));\n"
             "  if sl.Objects[2] = a then ShowMessage('kept'); end.",
             "a,b,c\n12\n0\nkept\n"},
        Case{"NamesAndValues",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create;\n"
             "  sl.Values['k'] := 'v'; ShowMessage(sl.Names[0] + ' ' + sl[0]);\n"
             "  sl.Add('plain'); sl.Values['K'] := 'w';\n"
             "  ShowMessage(sl.Values['k'] + IntToStr(sl.IndexOfName('K')) + '[' + sl.Names[1] + "
             "']');\n"
             "  sl.Values['k'] := ''; ShowMessage(sl.CommaText); end.",
             "k k=v\nw0[]\nplain\n"},
        Case{"CommaTextAndTextReadAnyLineEnds",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create;\n"
             "  sl.CommaText := 'a, \"b c\",,\"q\"\"\"'; ShowMessage(IntToStr(sl.Count) + "
             "sl.CommaText);\n"
             "  sl.Text := 'x' + #13 + 'y' + #10 + 'z' + #13#10; ShowMessage(sl.CommaText); end.",
             "4a,\"b c\",\"\",\"q\"\"\"\nx,y,z\n"},
        Case{"SortedFindAndDuplicates",
             "var sl: TStringList; i: Integer;\n"
             "begin sl := TStringList.Create; sl.Add('b'); sl.Add('a');\n"
             "  sl.Sorted := True; ShowMessage(sl.Strings[0]);\n"
             "  if sl.Find('b', i) then ShowMessage('found ' + IntToStr(i));\n"
             "  if not sl.Find('ab', i) then ShowMessage('at ' + IntToStr(i));\n"
             "  ShowMessage(IntToStr(sl.Add('B')) + IntToStr(sl.Count));\n"
             "  sl.Duplicates := dupAccept; sl.Add('B'); ShowMessage(sl.CommaText);\n"
             "  sl.Duplicates := 7; ShowMessage(IntToStr(sl.Duplicates)); sl.Add('a');\n"
             "  ShowMessage(IntToStr(sl.Count));\n"
             "  if sl.Sorted then ShowMessage('sorted'); end.",
             "a\nfound 1\nat 1\n12\na,b,B\n7\n4\nsorted\n"},
        Case{"DupErrorRaises",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create; sl.Sorted := True; sl.Duplicates := dupError;\n"
             "  sl.Add('x'); sl.Add('X'); end.",
             "exception: String list does not allow duplicates\n", 2},
        Case{"InsertIntoASortedListRaises",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create; sl.Sorted := True; sl.Insert(0, 'x'); end.",
             "exception: Operation not allowed on sorted list\n", 2},
        Case{"SortAndCaseBlindCyrillic",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create; sl.CommaText := '\xE1,\xC0,b,A';\n"
             "  sl.Sort; ShowMessage(sl.CommaText);\n"
             "  ShowMessage(IntToStr(sl.IndexOf('\xE0'))); end.",
             "A,b,\xD0\x90,\xD0\xB1\n2\n"},
        Case{"StringIndexOutsideRaises",
             "var sl: TStringList; begin sl := TStringList.Create; ShowMessage(sl[0]); end.",
             "exception: List index out of bounds (0)\n", 2},
        Case{"ObjectIndexOutsideRaises",
             "var sl: TStringList; begin sl := TStringList.Create; sl.Objects[2] := nil; end.",
             "exception: List index out of bounds (2)\n", 2},
        Case{"NamesIndexOutsideRaises",
             "var sl: TStringList; begin sl := TStringList.Create; ShowMessage(sl.Names[0]); end.",
             "exception: List index out of bounds (0)\n", 2},
        Case{"DeleteOutsideRaises",
             "var sl: TStringList; begin sl := TStringList.Create; sl.Delete(0); end.",
             "exception: List index out of bounds (0)\n", 2},
        Case{"FilesAndStreams",
             "var sl, back: TStringList; m: TMemoryStream;\n"
             "begin sl := TStringList.Create; sl.Add('one'); sl.Add('two');\n"
             "  sl.SaveToFile('l.txt'); back := TStringList.Create; back.LoadFromFile('l.txt');\n"
             "  ShowMessage(back.CommaText);\n"
             "  m := TMemoryStream.Create; sl.SaveToStream(m); ShowMessage(IntToStr(m.Size));\n"
             "  m.Position := 5; back.LoadFromStream(m); ShowMessage(back.CommaText); end.",
             "one,two\n10\ntwo\n"},
        Case{"LoadingAMissingFileRaises",
             "var sl: TStringList; begin sl := TStringList.Create; sl.LoadFromFile('none.txt'); "
             "end.",
             "exception: Cannot open file none.txt\n", 2},
        Case{"SavingWhereNoFileCanBeRaises",
             "var sl: TStringList; begin sl := TStringList.Create; sl.SaveToFile('no/such/x.txt'); "
             "end.",
             "exception: Cannot create file no/such/x.txt\n", 2},
        Case{"ListsReachTheCalculatorsFunctions",
             "var sl: TStringList;\n"
             "begin sl := TStringList.Create; sl.Sorted := True;\n"
             "  Convert_SDF_to_List('', '\"c\",\"a\",\"b\"', sl);\n"
             "  ShowMessage(sl.CommaText + ' ' + Get_Value_from_List(1, sl));\n"
             "  ShowMessage(Convert_List_to_SDF('', sl)); end.",
             "a,b,c a\n\"a\",\"b\",\"c\"\n", 0, true}),
    caseName);

// ---- streams

INSTANTIATE_TEST_SUITE_P(
    Streams, Classes,
    ::testing::Values(
        Case{"StreamIsAbstract", "var s: TStream; begin s := TStream.Create; end.",
             "exception: Cannot create an instance of class TStream\n", 2},
        Case{"FileStreamReadsAtMostWhatIsThere",
             "var f: TFileStream; s: String;\n"
             "begin f := TFileStream.Create('f.bin', fmCreate); "
             "ShowMessage(IntToStr(f.Write('abcdef', 4)));\n"
             "  ShowMessage(IntToStr(f.Size) + IntToStr(f.Position)); f.Free;\n"
             "  f := TFileStream.Create('f.bin', fmOpenRead + fmShareDenyNone);\n"
             "  ShowMessage(IntToStr(f.Read(s, 10)) + ' ' + s);\n"
             "  ShowMessage(IntToStr(f.Seek(-3, soFromEnd)) + IntToStr(f.Read(s, 2)) + s);\n"
             "  ShowMessage(IntToStr(f.Read(s, -5)) + '[' + s + ']'); f.Free; end.",
             "4\n44\n4 abcd\n12bc\n0[]\n"},
        Case{"FmCreateWithAShareModeCreates",
             "var f: TFileStream;\n"
             "begin f := TFileStream.Create('g.bin', fmCreate + fmShareExclusive);\n"
             "  f.Write('xy', 99); ShowMessage(IntToStr(f.Size)); f.Free; end.",
             "2\n"},
        Case{"ShareModesAreAcceptedButNotEnforced",
             "var a, b: TFileStream;\n"
             "begin a := TFileStream.Create('h.bin', fmCreate + fmShareExclusive);\n"
             "  b := TFileStream.Create('h.bin', fmOpenReadWrite + fmShareExclusive);\n"
             "  b.Write('ab', 2); ShowMessage(IntToStr(a.Size)); a.Free; b.Free; end.",
             "2\n"},
        Case{"OpeningAMissingFileRaises",
             "var f: TFileStream; begin f := TFileStream.Create('none.bin', fmOpenRead); end.",
             "exception: Cannot open file none.bin\n", 2},
        Case{"ABadModeRaises",
             "var f: TFileStream; begin f := TFileStream.Create('s.pas', 3); end.",
             "exception: Cannot open file s.pas\n", 2},
        Case{"CreatingWhereNoFileCanBeRaises",
             "var f: TFileStream; begin f := TFileStream.Create('no/such/f', fmCreate); end.",
             "exception: Cannot create file no/such/f\n", 2},
        Case{"MemoryStreamGapsFillWithZeros",
             "var m: TMemoryStream; s: String;\n"
             "begin m := TMemoryStream.Create; m.Position := 3; m.Write('z', 1);\n"
             "  m.Position := 0; ShowMessage(IntToStr(m.Read(s, 100)) + IntToStr(Ord(s[1])) + "
             "s[4]); end.",
             "40z\n"},
        Case{"SeekBeforeTheStartRaisesAndKeepsThePosition",
             "var m: TMemoryStream;\n"
             "begin m := TMemoryStream.Create; m.Write('abc', 3);\n"
             "  try m.Seek(-10, soFromCurrent) except ShowMessage('refused') end;\n"
             "  ShowMessage(IntToStr(m.Position)); m.Seek(-1, soFromBeginning); end.",
             "refused\n3\nexception: Stream seek error\n", 2},
        Case{"CopyFromAndMemoryMembers",
             "var a, b: TMemoryStream; s: String; n: Integer;\n"
             "begin a := TMemoryStream.Create; a.Write('hello', 5);\n"
             "  b := TMemoryStream.Create; ShowMessage(IntToStr(b.CopyFrom(a, 0)));\n"
             "  a.Position := 1; n := b.CopyFrom(a, 2); b.Position := 0; b.Read(s, 10);\n"
             "  ShowMessage(IntToStr(n) + s);\n"
             "  b.SaveToFile('m.bin'); a.LoadFromFile('m.bin'); ShowMessage(IntToStr(a.Size));\n"
             "  a.Clear; ShowMessage(IntToStr(a.Size)); a.LoadFromStream(b);\n"
             "  b.Clear; a.SaveToStream(b); ShowMessage(IntToStr(b.Size) + IntToStr(b.Position)); "
             "end.",
             "5\n2helloel\n7\n0\n77\n"},
        Case{"CopyPastTheSourceRaises",
             "var a, b: TMemoryStream;\n"
             "begin a := TMemoryStream.Create; b := TMemoryStream.Create; a.Write('ab', 2);\n"
             "  a.Position := 0; b.CopyFrom(a, 3); end.",
             "exception: Stream read error\n", 2},
        Case{"MemoryLoadOfAMissingFileRaises",
             "var m: TMemoryStream; begin m := TMemoryStream.Create; m.LoadFromFile('none'); end.",
             "exception: Cannot open file none\n", 2}),
    caseName);

// ---- TComponent

INSTANTIATE_TEST_SUITE_P(
    Component, Classes,
    ::testing::Values(
        Case{"NameTagAndOwner",
             "var a, b: TComponent;\n"
             "begin a := TComponent.Create(nil); b := TComponent.Create(a);\n"
             "  b.Name := 'child'; b.Tag := 7; ShowMessage(b.Name + IntToStr(b.Tag));\n"
             "  if b.Owner = a then ShowMessage('owned'); if a.Owner = nil then "
             "ShowMessage('none');\n"
             "  ShowMessage(b.ClassName); end.",
             "child7\nowned\nnone\nTComponent\n"},
        Case{"FreeingTheOwnerFreesWhatItOwns",
             "var a, b: TComponent;\n"
             "begin a := TComponent.Create(nil); b := TComponent.Create(a); a.Free;\n"
             "  ShowMessage(b.Name); end.",
             "exception: Invalid object reference (2)\n", 2},
        Case{"AFreedComponentLeavesItsOwner",
             "var a, b: TComponent;\n"
             "begin a := TComponent.Create(nil); b := TComponent.Create(a); b.Free; a.Free;\n"
             "  ShowMessage('clean'); end.",
             "clean\n"}),
    caseName);

// ---- the XML classes

INSTANTIATE_TEST_SUITE_P(
    Xml, Classes,
    ::testing::Values(
        Case{"BuildSaveAndLoad",
             "var d, e: TfsXMLDocument; r, i: TfsXMLItem; m: TMemoryStream;\n"
             "begin d := TfsXMLDocument.Create; r := d.Root; r.Name := 'root';\n"
             "  i := r.Add; i.Name := 'a'; i.Text := 'x=\"1\"'; i.Data := 5;\n"
             "  r.FindItem('b'); ShowMessage(IntToStr(r.Count) + IntToStr(r.Find('B')));\n"
             "  ShowMessage(r[0].Prop('x') + IntToStr(r.Items[0].Data) + r.Items[1].Name);\n"
             "  if i.Parent = r then ShowMessage('parent'); if i.Root = r then "
             "ShowMessage('root');\n"
             "  m := TMemoryStream.Create; d.SaveToStream(m); m.Position := 0;\n"
             "  e := TfsXMLDocument.Create; e.LoadFromStream(m);\n"
             "  ShowMessage(e.Root.Name + IntToStr(e.Root.Count) + e.Root[0].Prop('x'));\n"
             "  d.SaveToFile('d.xml'); e.LoadFromFile('d.xml'); ShowMessage(e.Root[1].Name);\n"
             "  d.Free; e.Free; m.Free; end.",
             "21\n15b\nparent\nroot\nroot21\nb\n"},
        Case{"ItemsMoveBetweenTrees",
             "var a, b: TfsXMLItem;\n"
             "begin a := TfsXMLItem.Create; b := TfsXMLItem.Create; b.Name := 'b';\n"
             "  a.Add.Name := 'first'; a.InsertItem(0, b); ShowMessage(a[0].Name + a[1].Name);\n"
             "  a.AddItem(b); ShowMessage(a[0].Name + a[1].Name);\n"
             "  a.Clear; ShowMessage(IntToStr(a.Count)); ShowMessage(b.Name); end.",
             "bfirst\nfirstb\n0\nexception: Invalid object reference (2)\n", 2},
        Case{"FreeingAnItemTakesItOutOfItsParent",
             "var a, c: TfsXMLItem;\n"
             "begin a := TfsXMLItem.Create; c := a.Add; c.Add; c.Free; "
             "ShowMessage(IntToStr(a.Count)); end.",
             "0\n"},
        Case{"AddingAnItemToItsOwnSubtreeRaises",
             "var a, c: TfsXMLItem;\n"
             "begin a := TfsXMLItem.Create; c := a.Add; c.AddItem(a); end.",
             "exception: An item cannot be added to itself or its own subtree\n", 2},
        Case{"AnItemIndexOutsideRaises",
             "var a: TfsXMLItem; begin a := TfsXMLItem.Create; ShowMessage(a[0].Name); end.",
             "exception: List index out of bounds (0)\n", 2},
        Case{"LoadingAMissingDocumentRaises",
             "var d: TfsXMLDocument; begin d := TfsXMLDocument.Create; d.LoadFromFile('none.xml'); "
             "end.",
             "exception: Cannot open file none.xml\n", 2}),
    caseName);

// Every whole-file writer of the classes, on a disk too small for what it writes: the error
// reaches the script and the file keeps its old contents.
TEST(ClassesOnAFullDisk, SaveToFileKeepsTheOldFileWhole) {
  // A list of about 3 MB, saved by each writer in turn.
  const std::string fill =
      "var sl: TStringList; m: TMemoryStream; d: TfsXMLDocument; i: Integer;\n"
      "begin sl := TStringList.Create;\n"
      "  for i := 1 to 150000 do sl.Add('line number ' + IntToStr(i));\n";
  // Each entry pairs the file a writer saves with the script ending that saves it. A file holding
  // "old contents of" plus the name is written before each run.
  const std::pair<const char*, std::string> writers[] = {
      {"list.txt", "  sl.SaveToFile('list.txt'); end."},
      {"stream.bin",
       "  m := TMemoryStream.Create; sl.SaveToStream(m); m.SaveToFile('stream.bin'); end."},
      {"doc.xml",
       "  d := TfsXMLDocument.Create; d.Root.Name := 'r'; d.Root.Text := sl.Text;\n"
       "  d.SaveToFile('doc.xml'); end."},
  };
  // The callback returns an empty string when every writer behaved, or the first writer's failure
  // reason otherwise.
  const kv::test::SmallDiskRun run =
      kv::test::onSmallDisk(1 << 20, [&](const std::string& dir) -> std::string {
        // The writers run one after another on the same small disk, and the first one that fails
        // ends the loop.
        for (const auto& [name, save] : writers) {
          // The old file exists before the run, so a write that cut it short or replaced it would
          // show as changed below.
          std::ofstream(dir + "/" + name, std::ios::binary) << "old contents of " << name;
          // s.pas is rewritten each time with the same fill and this writer's ending.
          std::ofstream(dir + "/s.pas", std::ios::binary) << fill << save;
          const std::string command = "cd '" + dir + "' && '" + KVORAN_SCRIPTRUN + "' s.pas 2>&1";
          const std::string out = kv::test::runCommand(command).out;
          // Output must be exactly the create-file exception for this name; the exit code is not
          // checked here.
          if (out != std::string("exception: Cannot create file ") + name + "\n")
            return std::string(name) + ": the script said " + out;
          std::ifstream in(dir + "/" + name, std::ios::binary);
          // Reads the whole file back for comparison with what was written before the run.
          const std::string text((std::istreambuf_iterator<char>(in)), {});
          if (text != std::string("old contents of ") + name) return std::string(name) + " changed";
        }
        // An empty string means every writer raised and left its old file whole.
        return "";
      });
  // Skips rather than fails when no small file system could be mounted, reporting the reason.
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  // Any text here names the writer that misbehaved and what went wrong.
  EXPECT_EQ(run.failure, "");
}

}  // namespace
