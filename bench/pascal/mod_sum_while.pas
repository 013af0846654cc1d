{ The program of mod_sum.pas with a while loop in place of the counting loop. }
var
  i, s: Integer;
begin
  s := 0;
  i := 1;
  while i <= 10000000 do
  begin
    s := s + i mod 7;
    i := i + 1;
  end;
  ShowMessage(s);
end.
