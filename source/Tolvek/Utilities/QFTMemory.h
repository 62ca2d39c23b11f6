#pragma once
// The memory functions behind the plug-in's text and byte buffers. A buffer
// handed out by one of the library's classes (for example
// CQFTString::Detach) is freed with QFTMemFree.

#include <cstddef>

void* QFTMemAlloc(size_t bytes);
// Grows or shrinks a block keeping its content; a null block is allocated.
void* QFTMemRealloc(void* block, size_t bytes);
void QFTMemFree(void* block);
