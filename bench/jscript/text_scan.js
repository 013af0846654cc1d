#language JScript
// A text of about 35 KB scanned character by character: each word is cut out with Copy when
// the blank after it is read; the words are counted, their letters summed and the longest kept.
var words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron ";
var text = "";
while (Length(text) < 35000) text = text + words;
var count = 0, letters = 0, longest = "";
var passes = 4;
for (var pass = 1; pass <= passes; pass++) {
  var start = 0;
  var n = Length(text);
  for (var i = 1; i <= n; i++) {
    if (text[i] == " ") {
      if (start > 0) {
        var w = Copy(text, start, i - start);
        count++;
        letters = letters + Length(w);
        if (Length(w) > Length(longest)) longest = w;
        start = 0;
      }
    } else if (start == 0) start = i;
  }
}
ShowMessage(count);
ShowMessage(letters);
ShowMessage(longest);
