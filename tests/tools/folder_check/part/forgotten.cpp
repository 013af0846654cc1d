// Returns the constant integer 2, taking no arguments and touching no state.
int forgotten() {
  return 2;
}
