var a, b: Integer; c: Boolean; s: String;
begin
  a := -a * (b + 1) shl 2 shr 1 xor $7FFFFFFF;
  c := (a <> b) or (a >= b) and not c;
  c := a is TObject;
  s := 'x' + #65#$42 + '''';
  a := 4294967296 + 1.5 / 2e-3;
  b := f(a)[1].g(b, c).h;
  { block } (* other *) // line
end.
