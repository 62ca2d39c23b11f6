/*
 * Passes scene events on to the registered receivers. The event overrides all go through Dispatch,
 * which takes the event as a member pointer, so the rules for looping, nesting and removal live in
 * one place. Registration can change the list while a dispatch is walking it, which is why removal
 * only blanks an entry and compacting waits for the outermost dispatch. The machine holds plain
 * pointers and deletes no receiver, so a receiver must be unregistered before it is destroyed;
 * CTolvekEventSink does this for its subclasses.
 */
#include "Base/TolvekEventMachine.h"

#include "Base/ITolvekPlugIn.h"

// Never add the machine to itself: it would dispatch each event to its own list again without end.
// A receiver removed and added again during a dispatch gets a new entry at the end, since the
// search no longer finds its old one.
void CTolvekEventMachine::AddSink(CTolvekEventSinkBase* sink) {
  if (m_sinks.Search(sink) < 0) m_sinks.Append(sink);
}

// Erasing the entry here would shift the later ones under a running loop. A receiver that is not
// registered is ignored.
void CTolvekEventMachine::RemoveSink(CTolvekEventSinkBase* sink) {
  const int index = m_sinks.Search(sink);
  if (index >= 0) m_sinks[index] = nullptr;
}

// The arguments are passed as plain lvalues and not forwarded, because the same ones serve every
// receiver and the first could otherwise move from them. The call through the member pointer is
// still virtual, so it reaches the receiver's override.
template <typename... Params, typename... Args>
void CTolvekEventMachine::Dispatch(void (CTolvekEventSinkBase::*event)(Params...), Args&&... args) {
  // The count and the entries are read again at every step: receivers may
  // register or unregister (themselves or others) from inside the event.
  ++m_nDispatchDepth;
  // Tested once per dispatch: disabling the machine from inside an event lets that event finish,
  // but events raised after that reach nobody.
  if (m_enabled)
    for (int i = 0; i < m_sinks.Count(); ++i)
      if (CTolvekEventSinkBase* sink = m_sinks[i]) (sink->*event)(args...);
  // Only the outermost dispatch compacts: an inner one would move the
  // entries under the outer loop, which would skip a receiver.
  if (--m_nDispatchDepth > 0) return;
  // The index stays put after a removal because the next entry moves into its place: [A, null,
  // null, B] removes twice at index 1 and ends as [A, B].
  for (int i = 0; i < m_sinks.Count();) {
    if (m_sinks[i])
      ++i;
    else
      m_sinks.Remove(i);
  }
}

void CTolvekEventMachine::OnObjectModified(CUlvaneDoc& doc, CUlvaneObject& object) {
  Dispatch(&CTolvekEventSinkBase::OnObjectModified, doc, object);
}
void CTolvekEventMachine::OnObjectAdded(CUlvaneDoc& doc, CUlvaneObject& object) {
  Dispatch(&CTolvekEventSinkBase::OnObjectAdded, doc, object);
}
void CTolvekEventMachine::OnObjectDeleted(CUlvaneDoc& doc, CUlvaneObject& object) {
  Dispatch(&CTolvekEventSinkBase::OnObjectDeleted, doc, object);
}
void CTolvekEventMachine::OnLightAdded(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
  Dispatch(&CTolvekEventSinkBase::OnLightAdded, doc, light, fromObjectEvent);
}
void CTolvekEventMachine::OnLightDeleted(CUlvaneDoc& doc, const CUlvaneLight& light, bool fromObjectEvent) {
  Dispatch(&CTolvekEventSinkBase::OnLightDeleted, doc, light, fromObjectEvent);
}
void CTolvekEventMachine::OnLightModified(CUlvaneDoc& doc, const CUlvaneLight& light) {
  Dispatch(&CTolvekEventSinkBase::OnLightModified, doc, light);
}
void CTolvekEventMachine::OnSunChanged(CUlvaneDoc& doc) { Dispatch(&CTolvekEventSinkBase::OnSunChanged, doc); }
// Every receiver gets the same map by non-const reference, so what one changes in it the later
// ones see.
void CTolvekEventMachine::OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) {
  Dispatch(&CTolvekEventSinkBase::OnMaterialsChanged, doc, changed);
}
void CTolvekEventMachine::OnTextureMappingModified(const KV_TextureMapping& mapping) {
  Dispatch(&CTolvekEventSinkBase::OnTextureMappingModified, mapping);
}
// Both pointers go on untested, so a receiver has to check them itself if a caller may pass null.
void CTolvekEventMachine::OnInstanceDefinitionModified(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition,
                                                       const KV_InstanceDefinition* oldDefinition) {
  Dispatch(&CTolvekEventSinkBase::OnInstanceDefinitionModified, doc, definition, oldDefinition);
}
void CTolvekEventMachine::OnInstanceDefinitionDeleted(CUlvaneDoc& doc, const CUlvaneInstanceDefinition* definition) {
  Dispatch(&CTolvekEventSinkBase::OnInstanceDefinitionDeleted, doc, definition);
}
void CTolvekEventMachine::OnRestartRequested() { Dispatch(&CTolvekEventSinkBase::OnRestartRequested); }
void CTolvekEventMachine::OnGroundPlaneChanged(CUlvaneDoc& doc, const CUlMpxGroundPlane& groundPlane) {
  Dispatch(&CTolvekEventSinkBase::OnGroundPlaneChanged, doc, groundPlane);
}
void CTolvekEventMachine::OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environmentInstance) {
  Dispatch(&CTolvekEventSinkBase::OnEnvironmentChanged, doc, environmentInstance);
}
void CTolvekEventMachine::OnObjectAttributesChanged(CUlvaneDoc& doc, CUlvaneObject& object,
                                                    const CUlvaneObjectAttributes& before) {
  Dispatch(&CTolvekEventSinkBase::OnObjectAttributesChanged, doc, object, before);
}
void CTolvekEventMachine::OnCommandEnded(const CUlvaneCommand& command) {
  Dispatch(&CTolvekEventSinkBase::OnCommandEnded, command);
}
void CTolvekEventMachine::OnContentChanged(const CUlMpxContent& content, int changeContext) {
  Dispatch(&CTolvekEventSinkBase::OnContentChanged, content, changeContext);
}
void CTolvekEventMachine::OnEndFrame() { Dispatch(&CTolvekEventSinkBase::OnEndFrame); }
void CTolvekEventMachine::OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) {
  Dispatch(&CTolvekEventSinkBase::OnDocumentDataChanged, before, after);
}
void CTolvekEventMachine::OnUndo(const CUlvaneCommand* command) { Dispatch(&CTolvekEventSinkBase::OnUndo, command); }
void CTolvekEventMachine::OnPalvio2DocumentChanged() { Dispatch(&CTolvekEventSinkBase::OnPalvio2DocumentChanged); }
void CTolvekEventMachine::OnPalvio2ViewChanged(const KV_Viewport* viewport) {
  Dispatch(&CTolvekEventSinkBase::OnPalvio2ViewChanged, viewport);
}
void CTolvekEventMachine::OnPalvio2LightDomeChanged(const CUlvaneObject& lightDome) {
  Dispatch(&CTolvekEventSinkBase::OnPalvio2LightDomeChanged, lightDome);
}
void CTolvekEventMachine::OnLinearWorkflowChanged(double gamma) {
  Dispatch(&CTolvekEventSinkBase::OnLinearWorkflowChanged, gamma);
}
void CTolvekEventMachine::OnSkylightChanged() { Dispatch(&CTolvekEventSinkBase::OnSkylightChanged); }

// Without a plug-in object (a receiver made outside the plug-in) there is no
// machine to register with.
CTolvekEventSink::CTolvekEventSink() {
  // Runs before the derived constructor's body, so an event raised from within that construction
  // may find the derived overrides not yet in effect.
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->EventMachine()->AddSink(this);
}

CTolvekEventSink::~CTolvekEventSink() {
  // The derived part is already gone here. Destroying a receiver during a dispatch blanks its
  // entry, and the loop then skips it.
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->EventMachine()->RemoveSink(this);
}
