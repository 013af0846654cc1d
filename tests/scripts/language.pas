// The PascalScript language checked by itself: each Check names what it expects.
var
  failures: Integer;

procedure Check(ok: Boolean; what: String);
begin
  if not ok then
  begin
    failures := failures + 1;
    ShowMessage('check failed: ' + what);
  end;
end;

function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

var
  i, s, x, y: Integer;
  t: String;
  a: array[1..3] of Integer;
  caught: Boolean;
begin
  Check(2 + 3 * 4 = 14, 'multiplication binds tighter than addition');
  Check(7 div 2 = 3, 'div truncates');
  Check(7 mod 3 = 1, 'mod is the remainder');
  Check(7 / 2 = 3.5, 'slash divides into a float');
  Check((1 < 2) and not (2 < 1), 'comparisons and Boolean operators');

  s := 0;
  for i := 1 to 10 do s := s + i;
  Check(s = 55, 'for sums 1..10');
  s := 0;
  for i := 3 downto 1 do s := s * 10 + i;
  Check(s = 321, 'downto counts down');
  i := 0;
  while i < 5 do i := i + 1;
  Check(i = 5, 'while runs until false');
  i := 0;
  repeat i := i + 2 until i >= 7;
  Check(i = 8, 'repeat runs at least once');
  s := 0;
  for i := 1 to 10 do
  begin
    if i = 3 then continue;
    if i = 6 then break;
    s := s + i;
  end;
  Check(s = 12, 'continue skips a pass and break ends the loop');

  case 4 of
    1: s := 1;
    3, 4: s := 34;
  else
    s := 0;
  end;
  Check(s = 34, 'case selects a listed value');

  Check(Twice(21) = 42, 'a function returns its Result');
  Check(Fib(15) = 610, 'recursion');
  x := 1; y := 2;
  Swap(x, y);
  Check((x = 2) and (y = 1), 'var parameters write back');

  for i := 1 to 3 do a[i] := i * i;
  Check(a[1] + a[2] + a[3] = 14, 'array elements');

  t := 'abc' + 'def';
  Check(Length(t) = 6, 'Length');
  Check(Copy(t, 2, 3) = 'bcd', 'Copy');
  Check(Pos('cd', t) = 3, 'Pos');
  Check(UpperCase(t) = 'ABCDEF', 'UpperCase');
  Check(IntToStr(-12) = '-12', 'IntToStr');
  Check(StrToInt('34') = 34, 'StrToInt');
  Check(Format('%d-%s', [7, 'x']) = '7-x', 'Format');
  Check(Round(2.5) = 2, 'Round takes halves to even');
  Check(Trunc(-2.7) = -2, 'Trunc cuts toward zero');

  caught := False;
  try
    x := StrToInt('no number');
  except
    caught := True;
  end;
  Check(caught, 'except catches a run-time error');
  s := 0;
  try
    s := 1;
  finally
    s := s + 10;
  end;
  Check(s = 11, 'finally runs after the block');

  if failures > 0 then RaiseException(IntToStr(failures) + ' checks failed');
end.
