#language PascalScript
// The calculator's own functions: in the calculator, or with scriptrun --app.
begin
  Msg_Writeln('2026 in Roman numerals: ' + DecToRoman(2026));
  Msg_Writeln('10! = ' + IntToStr(Factorial(10)));
end.
