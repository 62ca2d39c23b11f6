/*
 * Sets the user-data id and copy count: new records start with the nil id and count 1, copies take
 * their source's id.
 */
#include "Utilities/QFTUl_XMLUserData.h"

CQFTUl_XMLUserData::CQFTUl_XMLUserData() {
  m_userdata_copycount = 1;
  m_userdata_uuid = KV_nil_uuid;
}

CQFTUl_XMLUserData::CQFTUl_XMLUserData(const CQFTUl_XMLUserData& other) : Base(other) {
  m_userdata_copycount = other.m_userdata_copycount;
  m_userdata_uuid = other.m_userdata_uuid;
}

void CQFTUl_XMLUserData::CopyFrom(const Base& source) {
  Base::CopyFrom(source);
  m_userdata_uuid = source.m_userdata_uuid;
}
