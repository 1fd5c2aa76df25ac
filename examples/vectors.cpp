// Builds a dense and a sparse vector value, and moves one through its text and its bytes.

#include <iostream>

#include "access/vector/vector.h"

using namespace xelvantis;

int main() {
  const auto embedding = MakeRef<TCRVector>(dtFloat16Vector, 0);
  embedding->SetAsString("[0.1, -2, 3.5]");
  std::cout << embedding->GetAsString() << " takes " << embedding->GetBuffer().size() << " bytes\n";

  const auto counts = MakeRef<TCRVector>(dtSparseUInt8Vector, 6);
  counts->SetAsByte(5, 12);
  counts->SetAsByte(2, 1);
  std::cout << counts->GetAsString() << " stores " << counts->Count() << " elements\n";

  const auto received = MakeRef<TCRVector>(dtFloat16Vector, 0);
  received->SetBuffer(embedding->GetBuffer());
  return received->Compare(*embedding) == 0 ? 0 : 1;
}
