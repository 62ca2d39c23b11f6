/*
 * Turns the manager's 2D sampling sequence into sample arrays and uploads them to shader
 * parameters. IntegratorCommon holds the shared life cycle: Init creates the shader and sizes its
 * arrays, Generate gathers the current table into an IntegratorFrame, and the _Fill of the
 * concrete integrator warps and uploads it. Init must succeed before Generate can, and Shutdown
 * gives the shader back. Arrays are sized for the full sequence buffer, while a fill writes just
 * the entries generated so far.
 */
#include "Orvex/Render/Integrators.h"

#include <climits>
#include <cstdint>
#include <vector>

#include <Orvex/PointMapper.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IImportanceSamplerDirColor.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/IntegratorWarps.h>

namespace Orvex::Render {
namespace {

// buffer length x N, or -1 when it does not fit an int.
int ArrayLength(int bufferLength, int numSequences) {
  // The product is formed in 64 bits so that overflow can be seen: 65536 x 65536 gives -1, not a
  // wrapped 0. SetLength and Generate both turn the negative value into a failure.
  const int64_t length = static_cast<int64_t>(bufferLength) * numSequences;
  return length < 0 || length > INT_MAX ? -1 : static_cast<int>(length);
}

// Sizes the array and writes its first count values.
template <class T>
bool SetArray(Effects::IParameter* parameter, int arrayLength, const T* values, int count) {
  // The length has to be set before the values, and a failure at one step skips the rest.
  return parameter != nullptr && parameter->SetLength(arrayLength) && parameter->Set(values, count);
}

bool SetLength(Effects::IParameter* parameter, int arrayLength) {
  return parameter != nullptr && arrayLength >= 0 && parameter->SetLength(arrayLength);
}

}  // namespace

int IntegratorFrame::FillCount() const {
  const int64_t count = static_cast<int64_t>(fillLength) * numSequences;
  return count < 0 || count > INT_MAX ? -1 : static_cast<int>(count);
}

template <class Interface>
bool IntegratorCommon<Interface>::Init(IMgrIntegrators* manager, Effects::IMgrEffects* effects) {
  // Releases the shader of an earlier Init, which would otherwise be lost when m_shader is
  // overwritten.
  Shutdown();
  m_manager = manager;
  m_effects = effects;
  if (manager == nullptr || effects == nullptr) return false;
  m_shader = effects->CreateShader(m_className);
  if (m_shader == nullptr) return false;
  // If sizing the arrays fails, the shader and both pointers stay set until Shutdown or the next
  // Init.
  return _InitArrays(ArrayLength(manager->GetSequenceBufferLength(), manager->GetNumSequences()));
}

template <class Interface>
bool IntegratorCommon<Interface>::Invalidate() {
  // Nothing is regenerated here: the manager is told which integrator is stale and decides the
  // result.
  return m_manager != nullptr && m_manager->IntegratorInvalidated(this);
}

template <class Interface>
bool IntegratorCommon<Interface>::Generate() {
  if (m_manager == nullptr) return false;
  IntegratorFrame frame;
  // The lengths and the table are read afresh on each call, since the manager may have changed
  // them since Init. That is why _Fill receives the array length and sets it again.
  frame.bufferLength = m_manager->GetSequenceBufferLength();
  frame.fillLength = m_manager->GetSequenceFillLength();
  frame.numSequences = m_manager->GetNumSequences();
  frame.table = m_manager->GetSamplingSequence2D();
  const int arrayLength = ArrayLength(frame.bufferLength, frame.numSequences);
  // The entries written must exist in the table and in the array.
  if (frame.table == nullptr || frame.FillCount() < 0 || arrayLength < 0 || frame.FillCount() > arrayLength)
    return false;
  return _Fill(frame, arrayLength);
}

template <class Interface>
void IntegratorCommon<Interface>::Shutdown() {
  // The shader goes first, as destroying it needs m_effects. A second call finds null pointers and
  // does nothing.
  _ReleaseShader();
  m_effects = nullptr;
  m_manager = nullptr;
}

template <class Interface>
void IntegratorCommon<Interface>::_ReleaseShader() {
  if (m_effects != nullptr && m_shader != nullptr) m_effects->DestroyShader(m_shader);
  m_shader = nullptr;
}

// The template bodies live in this source file, so the two interfaces in use are instantiated here
// for other units to link against.
template class IntegratorCommon<IIntegrator>;
template class IntegratorCommon<IIntegratorDirColor>;

// The array is looked up on the shader's prototype, whereas IntegratorDirColor asks its shader
// directly. A null at any step is passed on, and SetArray and SetLength report it as failure.
Effects::IParameter* IntegratorStaticArray::_Samples() const {
  Effects::IPrototypeShader* prototype = m_shader != nullptr ? m_shader->GetPrototype() : nullptr;
  return prototype != nullptr ? prototype->GetParameter("m_aSamples") : nullptr;
}

bool IntegratorStaticArray::_InitArrays(int arrayLength) { return SetLength(_Samples(), arrayLength); }

bool IntegratorLinear::_Fill(const IntegratorFrame& frame, int arrayLength) {
  const int count = frame.FillCount();
  // A line needs one coordinate, so y is dropped and the values are packed as plain floats.
  std::vector<float> xs(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) xs[i] = frame.table[i].x;
  return SetArray(_Samples(), arrayLength, xs.data(), count);
}

bool IntegratorRect::_Fill(const IntegratorFrame& frame, int arrayLength) {
  return SetArray(_Samples(), arrayLength, frame.table, frame.FillCount());
}

bool IntegratorDisc::_Fill(const IntegratorFrame& frame, int arrayLength) {
  const int count = frame.FillCount();
  // The mapping works in place, so it is given a copy and the manager's table stays as it was for
  // the other integrators.
  std::vector<Vector2f> points(frame.table, frame.table + count);
  PointMapper::MapDiscConcentric(points.data(), count, 0.0f);
  return SetArray(_Samples(), arrayLength, points.data(), count);
}

bool IntegratorCube::_Fill(const IntegratorFrame& frame, int arrayLength) {
  std::vector<Vector3f> points(static_cast<size_t>(frame.FillCount()));
  // WarpCube needs the two dimensions separately, not just the count, because it pairs sequences
  // within a row.
  WarpCube(frame.table, frame.numSequences, frame.fillLength, points.data());
  return SetArray(_Samples(), arrayLength, points.data(), frame.FillCount());
}

bool IntegratorDirectionArray::_Fill(const IntegratorFrame& frame, int arrayLength) {
  const int count = frame.FillCount();
  std::vector<Vector3f> directions(static_cast<size_t>(count));
  // The warp is the function given to the constructor, so the integrators below differ in that
  // function and their names but share this fill.
  for (int i = 0; i < count; ++i) directions[i] = m_warp(frame.table[i]);
  return SetArray(_Samples(), arrayLength, directions.data(), count);
}

IntegratorSphere::IntegratorSphere() : IntegratorDirectionArray("Sphere", "IntegratorSphere", WarpSphere) {}
IntegratorHemisphere::IntegratorHemisphere()
    : IntegratorDirectionArray("Hemisphere", "IntegratorHemisphere", WarpHemisphere) {}
IntegratorCosineLobe::IntegratorCosineLobe()
    : IntegratorDirectionArray("CosLobe", "IntegratorCosineLobe", WarpCosineLobe) {}
// Uses the same cosine-lobe warp as IntegratorCosineLobe, so a change to WarpCosineLobe affects
// both.
IntegratorVariableAngle::IntegratorVariableAngle()
    : IntegratorDirectionArray("VariableAngle", "IntegratorVariableAngle", WarpCosineLobe) {}

bool IntegratorDirColor::_InitArrays(int arrayLength) {
  // Both are tried, as each DirColor integrator owns its two arrays.
  const bool directions = SetLength(m_shader->GetParameter("m_aSamplesA"), arrayLength);
  const bool colours = SetLength(m_shader->GetParameter("m_aSamplesB"), arrayLength);
  return directions && colours;
}

bool IntegratorDirColor::_Fill(const IntegratorFrame& frame, int arrayLength) {
  const int count = frame.FillCount();
  std::vector<Vector3f> directions(static_cast<size_t>(count));
  std::vector<Color3f> colours(static_cast<size_t>(count));
  // Having no sampler counts as success, and the arrays are then uploaded as constructed. If a
  // sampler fails, the upload still takes place but the result is false.
  const bool warped = m_sampler == nullptr ||
                      m_sampler->WarpSamples(frame.numSequences, frame.fillLength, frame.table, directions.data(),
                                             colours.data());
  std::vector<Vector3f> colourVectors(static_cast<size_t>(count));
  // Colours are repacked as Vector3f, the element type uploaded for both arrays.
  for (int i = 0; i < count; ++i) colourVectors[i] = Vector3f(colours[i].r, colours[i].g, colours[i].b);
  if (m_shader == nullptr) return false;
  // Both uploads run before the results are combined, so a failure of the first does not skip the
  // second.
  const bool directionsSet = SetArray(m_shader->GetParameter("m_aSamplesA"), arrayLength, directions.data(), count);
  const bool coloursSet = SetArray(m_shader->GetParameter("m_aSamplesB"), arrayLength, colourVectors.data(), count);
  return warped && directionsSet && coloursSet;
}

}  // namespace Orvex::Render
