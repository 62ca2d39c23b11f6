#pragma once
// 10 to the power of a non-negative exponent by repeated squaring.

inline double QFTPowerOfTen(int exponent) {
  double result = 1.0;
  double base = 10.0;
  for (unsigned e = static_cast<unsigned>(exponent); e != 0; e >>= 1) {
    if (e & 1) result *= base;
    base *= base;
  }
  return result;
}
