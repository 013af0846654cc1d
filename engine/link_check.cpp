// Linked with every object of one engine layer and the layers below it: the link fails when
// the layer calls up.
int main() {
  return 0;
}
