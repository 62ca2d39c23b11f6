#pragma once
// The record of a block definition as the document's table notices hand it
// out: its name, uuid and the ids of its objects.

#include <ulvane/KvBasics.h>

class KV_InstanceDefinition {
 public:
  KV_wString m_name;
  KV_UUID m_uuid;
  KV_SimpleArray<KV_UUID> m_object_uuid;
};
