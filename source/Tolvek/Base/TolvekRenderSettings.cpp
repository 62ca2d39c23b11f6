/*
 * Takes three shading values from a display mode and compares two sets of them, so a change in any
 * one makes the sets unequal.
 */
#include "Base/TolvekRenderSettings.h"

#include <ulvane/UlvaneDisplayAttrs.h>

bool CTolvekRenderSettings::operator!=(const CTolvekRenderSettings& other) const {
  return m_vFlag1 != other.m_vFlag1 || m_vFlag2 != other.m_vFlag2 || m_vDocumentLighting != other.m_vDocumentLighting;
}

void CTolvekRenderSettings::Set(const CDisplayPipelineAttributes* attributes) {
  if (!attributes) {
    m_vFlag1.SetValue(false);
    m_vFlag2.SetValue(false);
    m_vDocumentLighting.SetValue(true);
    return;
  }
  m_vFlag1.SetValue(attributes->m_bFlatShade);
  m_vFlag2.SetValue(attributes->m_bSingleSided);
  // Any scheme other than ls_document reads as false.
  m_vDocumentLighting.SetValue(attributes->m_LightingScheme == CDisplayPipelineAttributes::ls_document);
}
