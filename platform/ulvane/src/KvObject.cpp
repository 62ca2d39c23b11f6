/*
 * Sends heap allocation and release of KV_Object through the matching global operators.
 */
#include <ulvane/KvObject.h>

#include <new>

void* KV_Object::operator new(std::size_t size) { return ::operator new(size); }
void KV_Object::operator delete(void* memory) noexcept { ::operator delete(memory); }
