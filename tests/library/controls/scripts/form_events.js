// A form with a radio group and a grid whose events the script handles; the user (the test)
// picks an item, clicks a cell, types into it and closes the form twice: the first close is
// refused by OnCloseQuery.
var f, r, g, seen = "", failures = 0, queries = 0, res;

function check(ok, what) {
  if (!ok) {
    failures = failures + 1;
    ShowMessage("check failed: " + what);
  }
}

function Shown(Sender) { seen = seen + "show;"; }

function Picked(Sender) { seen = seen + "pick " + IntToStr(r.ItemIndex) + ";"; }

function CellClicked(Sender) { seen = seen + "cell " + IntToStr(g.Col) + "," + IntToStr(g.Row) + ";"; }

function Typed(Sender, &Key) {
  if (Key == "a") Key = "A";
}

function Asked(Sender, &CanClose) {
  queries = queries + 1;
  CanClose = queries > 1;
  seen = seen + "query;";
}

function Closing(Sender, &Action) { seen = seen + "close " + IntToStr(Action) + ";"; }

function Hidden(Sender) { seen = seen + "hide;"; }

f = new TForm(nil);
f.Caption = "Events JScript";
f.Width = 420;
f.Height = 320;
r = fs_Create_RadioGroup(f, f);
r.Caption = "Choice";
r.Items.Add("one");
r.Items.Add("two");
r.Items.Add("three");
r.Left = 8;
r.Top = 8;
r.Width = 400;
g = fs_Create_StringGrid(f, f);
g.Left = 8;
g.Top = 130;
g.Width = 400;
g.Height = 150;
g.ColCount = 4;
g.RowCount = 4;
g.Options = g.Options + goEditing;
g.Cells[1, 0] = "Name";
g.Cells[2, 0] = "Value";
g.Cells[0, 1] = "1";
g.Cells[1, 1] = "pi";
g.OnClick = "CellClicked";
g.OnKeyPress = "Typed";
r.OnClick = "Picked";
f.OnShow = "Shown";
f.OnCloseQuery = "Asked";
f.OnClose = "Closing";
f.OnHide = "Hidden";

res = f.ShowModal;
check(res == 2, "a form closed by the user gives mrCancel");
check(r.ItemIndex == 1, "the item the user picked");
check(g.Col == 2 && g.Row == 1, "the cell the user clicked");
check(g.Cells[2, 1] == "Abc", "the text typed, its first key changed by OnKeyPress");
check(queries == 2, "the first close was refused");
f.Free;
