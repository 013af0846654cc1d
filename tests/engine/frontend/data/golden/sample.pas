program Sample;
uses 'unit1.pas';
const
  N = 10;
  Title = 'a&b "q" <x>';
var
  i, j: Integer;
  a: array[1..3, 2] of Double = 0;
  s: String;

function Sum(x: Integer; var y: Integer; const z: Integer): Integer;
var k: Integer;
begin
  Result := x + y * z div 2 mod 3;
end;

procedure Show(const Msg: String);
begin
  ShowMessage(Msg)
end;

begin
  i := $FF + 1.5e3 - 2;
  s := 'It''s'#13#10;
  if (i > 1) and not (j <= 2) then i := 1 else begin j := 2; end;
  case i of
    1, 2..4: j := 1;
    5: ;
  else
    j := 0;
  end;
  for i := N downto 1 do j := j + i;
  while i < 10 do Inc(i);
  repeat i := i - 1 until i = 0;
  try
    a[1, 2] := Sum(1, j, 3);
  except
    Show('error');
  end;
  try i := 0 finally i := 1 end;
  with a, s do Break;
  if i in [1, 3..5] then Exit;
  x := @Show;
  s := <Some.Thing>;
end.
text after the end is not read (
