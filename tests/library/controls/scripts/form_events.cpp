// A form with a radio group and a grid whose events the script handles; the user (the test)
// picks an item, clicks a cell, types into it and closes the form twice: the first close is
// refused by OnCloseQuery.
TForm f;
TRadioGroup r;
TStringGrid g;
string seen;
int failures, queries, res;

void Check(bool ok; string what)
{
  if (!ok)
  {
    failures = failures + 1;
    ShowMessage("check failed: " + what);
  }
}

void Shown(TObject Sender) { seen = seen + "show;"; }

void Picked(TObject Sender) { seen = seen + "pick " + IntToStr(r.ItemIndex) + ";"; }

void CellClicked(TObject Sender)
{
  seen = seen + "cell " + IntToStr(g.Col) + "," + IntToStr(g.Row) + ";";
}

void Typed(TObject Sender; string &Key)
{
  if (Key == "a") Key = "A";
}

void Asked(TObject Sender; bool &CanClose)
{
  queries = queries + 1;
  CanClose = queries > 1;
  seen = seen + "query;";
}

void Closing(TObject Sender; int &Action) { seen = seen + "close " + IntToStr(Action) + ";"; }

void Hidden(TObject Sender) { seen = seen + "hide;"; }

{
  f = new TForm(nil);
  f.Caption = "Events C++Script";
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
  Check(res == 2, "a form closed by the user gives mrCancel");
  Check(r.ItemIndex == 1, "the item the user picked");
  Check(g.Col == 2 && g.Row == 1, "the cell the user clicked");
  Check(g.Cells[2, 1] == "Abc", "the text typed, its first key changed by OnKeyPress");
  Check(queries == 2, "the first close was refused");
  f.Free;
}
