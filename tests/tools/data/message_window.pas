var i: integer;
begin
  Msg_Writeln('one  ');
  Message_AddToWindow('two' + #13#10 + 'three', 0);
  Message_InsertToWindow(0, 'not printed');
  i := Message_CountInWindow;
  Msg_Writeln('мир ' + IntToStr(i));
end.
