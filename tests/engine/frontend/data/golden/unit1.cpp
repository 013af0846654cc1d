// Small C++Script unit that sample.cpp includes; it declares u and assigns it 1.
int u;
{
  u = 1;
}
