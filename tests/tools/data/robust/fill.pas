// Every text is under the cap, together they are over the process's memory limit.
var a: array[0..199] of String; s: String; i: Integer;
begin
  SetLength(s, 4000000);
  for i := 0 to 199 do begin s := s + 'x'; a[i] := s; end;
end.
