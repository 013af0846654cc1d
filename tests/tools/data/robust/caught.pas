// A refused size is a script error that the script itself can catch.
var s, r: String;
begin
  try SetLength(s, 2000000000); except r := 'caught'; end;
  SetLength(s, 3);
  r := r + ' ' + IntToStr(Length(s));
end.
