#language BasicScript
Dim r
r = 6 * 7
