#pragma once
// The render kit's module "mpx.ulp": a shared object of its own that the host
// loads at start, so that plug-ins find it by its module name and look up
// these C entry points.
//
//   MPX_LinearWorkflowInfo   the active document's linear workflow (on, gamma;
//                            false and 1.0 without a document)
//   MPX_NeedsTextureBaking   whether a material's textures need baking on an
//                            object (projections that are not the object's
//                            own texture coordinates, decals, several
//                            mapping channels)
//   MPX_NeedsTextureBaking2  the same for one channel (1 diffuse, 2 bump,
//                            3 transparency, 86 environment)
//   MPX_BakeTexture          evaluates a material channel over the object
//                            (the object's render-kit material when none is
//                            given), placed by a transform, into a 32-bit
//                            BMP of size x size pixels (clamped to 1..4096)
//                            in a temporary folder of the process's own and
//                            answers its file name (one per object, channel,
//                            transform, material, mapping channel, size and
//                            baked content; of one object, channel and the
//                            rest, the newest file and the one before stay)

#include <string>

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

class CUlvaneObject;
class CUlMpxMaterial;

extern "C" {
typedef void (*MPX_LinearWorkflowInfoProc)(bool& on, double& gamma);
typedef bool (*MPX_NeedsTextureBakingProc)(const CUlvaneObject* object, const CUlMpxMaterial* material);
typedef bool (*MPX_NeedsTextureBaking2Proc)(const CUlvaneObject* object, const CUlMpxMaterial* material, int channel);
// `mappingChannel` (passed through by callers) picks the object's mapping
// channel whose coordinates are baked over; 0 takes the mesh's own.
// `objectToWorld` places the object's meshes in the world, where world
// projections are evaluated (an object inside a block instance is placed
// by the instance); null for the identity.
typedef bool (*MPX_BakeTextureProc)(const CUlvaneObject* object, int mappingChannel, int channel, int size, KV_wString& fileName,
                                    const CUlMpxMaterial* material, const KV_Xform* objectToWorld);
}

// Loads "mpx.ulp" from the folder of the host library (once); false when it
// is not there or does not load.
bool UlvaneLoadRenderKitModule();
// Where the module is looked for: "mpx.ulp" beside the host library.
std::string UlvaneRenderKitModulePath();
