/*
 * Keeps a fixed catalogue of shader classes as plain text, built on the first call of ClassTable
 * and handed out read-only from then on. Each row ties a class to its inputs and to its coordinate
 * members and outputs, spelled in the form that DeclarationText.h builds from a parsed class.
 * CompiledClassesTests.cpp walks the rows in order, makes a shader from the name, matches the
 * input texts to decide what to connect, and picks the program kind from the interface and the
 * name. The texts are thus working data there: a changed space or default can change which
 * connections a shader gets.
 */
#pragma once
// The classes and helper classes the effect libraries deliver so far, with
// their library, interface, inputs (in declaration order, with types,
// static flags and defaults) and their coordinate members and outputs.

#include <string>
#include <vector>

namespace Orvex {
namespace Effects {
namespace Testing {

// Filled by position in the table, so the member order is part of the contract. The three leading
// strings have the same type, as do the two lists, and swapping two of them in a row still
// compiles. The row owns its strings and lists and holds no pointer to a parsed library.
struct ClassRow {
  // The compile test makes its shader from the name alone, so the library does not select the
  // class there. An empty interface marks a helper, which that test skips as a program of its own
  // because it is compiled with its callers. "IRenderer" selects a frame program; otherwise a name
  // starting with "Prefix" selects a prefix program and the remaining rows become ray programs.
  std::string library, name, interface;
  // MakeComplete matches these texts as a whole. "ILightInstance[] m_aLightInstances" splits into
  // element type, empty length and name, so the array gets length 1 and one LightInstanceStandard.
  // "static vec3[] m_aSamples" does not match, since the pattern allows nothing before the element
  // type. The text "ILightManager m_rLightManager = LightManager()" is compared exactly; spelled
  // differently, it would match neither pattern because of its default, and the surface would get
  // no light from the test.
  std::vector<std::string> inputs;
  // The first word tells the kinds apart. Texts starting with "output" are skipped when
  // coordinates are bound; from the others the name is taken after the last space, so "coord vec3
  // m_vCoord" binds m_vCoord to "Coord". The name m_vVertexColors is the exception and binds to
  // "CoordVertexColors". A trailing space would leave an empty name.
  std::vector<std::string> coordsAndOutputs;
};

// The inline function has one set of statics for the whole program, so test files including this
// header share one table. The language makes the first call's construction thread-safe, and later
// calls only return the reference. Callers can't alter rows, which keeps one test from affecting
// the next.
inline const std::vector<ClassRow>& ClassTable() {
  // Stands for an empty list in either position, inputs or coordinates and outputs. The loops over
  // such a list run zero times, so a class without inputs needs no special case.
  static const std::vector<std::string> kNone;
  // Shared by the rows whose single output is o_color and which have no coordinate members. A
  // class that gains a coordinate member needs its own list, as a change here would reach
  // accumulators, shadows and surfaces alike.
  static const std::vector<std::string> kColor = {"output vec3 o_color"};
  // Both frustum lenses use this list, so an edit changes the two rows together. LensPerspective
  // keeps a separate list: it shares the depth-of-field and focus inputs but has them in another
  // place, between its pixel aspect and its field of view.
  static const std::vector<std::string> kLens = {
      "float m_fFrustumLeft = -0.5", "float m_fFrustumRight = 0.5", "float m_fFrustumBottom = -0.5",
      "float m_fFrustumTop = 0.5",   "float m_fFrustumNear = 1.0",  "bool m_bDoDepthOfField = false",
      "float m_fFocusDistance = 1.0", "float m_fFocusRadius = 0.0"};
  // The shared lists above are copied into the rows, and must be declared before this point to be
  // usable here. Input order belongs to each class and can't be carried over from a similar one:
  // m_rHighlightLevel is the thirteenth input of SurfaceAssembly but the fourth of
  // SurfaceKV_MaterialAssembly. Classes named in defaults, such as LightNull() or TextureWhite(),
  // have rows of their own, so renaming one means changing its row and the defaults that call it.
  // Number spellings count too: 1.0e30 and -1 stand as they would be written in the library.
  static const std::vector<ClassRow> table = {
      // Helpers
      {"StdEffectUtilities.orfx", "UtilityMath", "", kNone, kNone},
      {"StdEffectUtilities.orfx", "UtilityShading", "", kNone, kNone},
      {"StdEffectUtilities.orfx", "UtilityRay", "", kNone, kNone},
      {"StdEffectUtilities.orfx", "UtilitySampling", "", kNone, kNone},
      {"StdEffectUtilities.orfx", "UtilityColor", "", kNone, kNone},
      {"Tolvek_Utilities.orfx", "TolvekColor", "", kNone, kNone},
      // Accumulators
      {"StdEffectClasses_Accumulators.orfx", "AccumulatorColorStd", "IAccumulator", kNone, kColor},
      {"StdEffectClasses_Accumulators.orfx", "SurfaceAccumulator", "ISurface", kNone, kColor},
      // Environs
      {"StdEffectClasses_Environs.orfx", "AtmosphereNull", "IAtmosphere", kNone, kNone},
      // Integrators
      {"StdEffectClasses_Integrators.orfx", "UtilityIntegrators", "",
       {"static int m_iTotalBudget = 1", "static int m_iSequenceLength = 1", "static int m_iNumSequences = 1"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorLinear", "IIntegrator1", {"static float[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorRect", "IIntegrator2", {"static vec2[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorDisc", "IIntegrator2", {"static vec2[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorCube", "IIntegrator3", {"static vec3[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorSphere", "IIntegrator3", {"static vec3[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorHemisphere", "IIntegrator3", {"static vec3[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorCosineLobe", "IIntegrator3", {"static vec3[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorVariableAngle", "IIntegrator3", {"static vec3[] m_aSamples"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "IntegratorDirColor", "IIntegrator6",
       {"vec3[] m_aSamplesA", "vec3[] m_aSamplesB"}, kNone},
      {"StdEffectClasses_Integrators.orfx", "Integrator2Null", "IIntegrator2", kNone, kNone},
      {"StdEffectClasses_Integrators.orfx", "Integrator3Null", "IIntegrator3", kNone, kNone},
      {"StdEffectClasses_Integrators.orfx", "Integrator6Null", "IIntegrator6", kNone, kNone},
      // Lenses
      {"StdEffectClasses_Lenses.orfx", "LensPerspective", "ILens",
       {"float m_fPixelAspect = 1.0", "bool m_bDoDepthOfField = false", "float m_fFocusDistance = 1.0",
        "float m_fFocusRadius = 0.0", "float m_fFieldOfView = 0.8", "float m_fProjWidth = 640.0",
        "float m_fProjHeight = 480.0"},
       kNone},
      {"Tolvek_Shaders.orfx", "LensFrustumBased", "ILens", kLens, kNone},
      {"Tolvek_Shaders.orfx", "LensFrustumBasedOrtho", "ILens", kLens, kNone},
      // Lights
      {"StdEffectClasses_Lights.orfx", "LightManager", "ILightManager", {"ILightInstance[] m_aLightInstances"}, kNone},
      {"StdEffectClasses_Lights.orfx", "LightInstanceStandard", "ILightInstance",
       {"ILight m_rLight = LightNull()", "mat4 m_mLightToWorld", "mat4 m_mWorldToLight", "bool m_bIsIlluminating = true"},
       kNone},
      {"StdEffectClasses_Lights.orfx", "LightNull", "ILight", kNone, kNone},
      {"StdEffectClasses_Lights.orfx", "LightDirect", "ILight",
       {"vec3 m_vColor = vec3(1.0)", "ILightFocus m_rShaderFocus = LightFocusNull()",
        "IEmission m_rShaderEmission = EmissionNull()", "IShadow m_rShadow = ShadowNull()",
        "ITexture m_rTexture = TextureWhite()", "IProjectorMap m_rProjectorMap = ProjectorMapNull()",
        "float m_fIllumDiffuse = 1.0", "float m_fIllumSpecular = 1.0", "bool m_bBackShadowingOn = true"},
       kNone},
      {"StdEffectClasses_Lights.orfx", "LightPoint", "ILight",
       {"vec3 m_vColor = vec3(1.0)", "ILightDecay m_rShaderDecay = LightDecayNull()",
        "ILightFocus m_rShaderFocus = LightFocusNull()", "IEmission m_rShaderEmission = EmissionNull()",
        "IShadow m_rShadow = ShadowNull()", "ITexture m_rTexture = TextureWhite()",
        "IProjectorMap m_rProjectorMap = ProjectorMapNull()", "float m_fMinDistance = 0.001",
        "float m_fIllumDiffuse = 1.0", "float m_fIllumSpecular = 1.0", "bool m_bBackShadowingOn = true"},
       kNone},
      {"StdEffectClasses_Lights.orfx", "LightDecayNull", "ILightDecay", kNone, kNone},
      {"StdEffectClasses_Lights.orfx", "LightFocusNull", "ILightFocus", kNone, kNone},
      {"StdEffectClasses_Lights.orfx", "EmissionNull", "IEmission", kNone, kNone},
      {"StdEffectClasses_Lights.orfx", "ProjectorMapNull", "IProjectorMap", kNone, kNone},
      // Renderers
      {"StdEffectClasses_Renderers.orfx", "RendererMultiPass", "IRenderer",
       {"IIntegrator2 m_hAAIntegrator = Integrator2Null()", "IIntegrator2 m_hDOFIntegrator = Integrator2Null()",
        "ILens m_hLens = LensPerspective()", "mat3 m_mCameraWorld3", "mat4 m_mCameraWorld4",
        "int m_eCameraClipMode = 0", "float m_fCameraClipNear = 0.0", "float m_fCameraClipFar = 1.0e30",
        "int m_iPassIndex = 0", "int m_iInitialPass = 0", "int m_iMaxNumPasses = 1", "int m_iSamplesPerPass = 1",
        "vec2 m_vFrameOrientation = vec2(1.0, -1.0)", "int m_iAdaptiveSamplingEnabled = 0", "int m_iMinPasses = 1",
        "sampler2D m_sAdaptSampler", "primitive m_hEnvironment"},
       kNone},
      // Shadows
      {"StdEffectClasses_Shadows.orfx", "ShadowNull", "IShadow", kNone, kColor},
      {"StdEffectClasses_Shadows.orfx", "ShadowSharp", "IShadow",
       {"float m_fBias = 0.01", "int m_iDoTransparency = 1", "float m_fIntensity = 1.0", "primitive m_hAccumulator",
        "bool m_bEmitDifferentials = false"},
       kColor},
      // Surfaces
      {"StdEffectClasses_Surfaces.orfx", "SurfaceRoot", "ISurface",
       {"int m_iDoTwoSided = 1", "int m_iDoTranspShadows = 1", "int m_iDoFaceted = 0",
        "ISurface m_rSurfaceShader = SurfaceNull()", "IAccumulator m_rTransparencyAccumulator = AccumulatorColorStd()",
        "IAtmosphere m_rAtmosphereShader = AtmosphereNull()", "int m_iDoAtmosphere = 0", "int m_iMaxGIRays = 1",
        "IIntegrator3 m_rGIIntegrator = Integrator3Null()", "float m_fGIReceiveMultiplier = 1.0",
        "float m_fGISendMultiplier = 1.0", "int m_iDoCaustics = 1", "float m_fRayMinContrib = 0.01",
        "int m_iMaxRayDepthTotal = 8", "int m_iMaxRayDepthReflect = 4", "int m_iMaxRayDepthRefract = 6",
        "int m_iMaxRayDepthGI = 1", "int m_iMaxRayDepthShadow = 3", "bool m_bConsiderOpacity = false",
        "vec3 m_vObjectOpacity = vec3(1.0)", "bool m_bReceiveShadows = true", "int m_iRayClassVisMask = -1",
        "IFunctor m_rPrologFunctor = FunctorNull()", "IFunctor m_rEpilogFunctor = FunctorNull()"},
       kColor},
      {"StdEffectClasses_Surfaces.orfx", "SurfaceMeshTextureCoords", "ISurface",
       {"ISurface m_rSurfaceShader = SurfaceNull()"}, {"coord vec3 m_vCoord"}},
      {"StdEffectClasses_Surfaces.orfx", "SurfaceNull", "ISurface", kNone, kNone},
      {"StdEffectClasses_Surfaces.orfx", "SurfaceAssembly", "ISurface",
       {"IAccumulator m_rAccumColor = AccumulatorColorStd()", "IBRDF m_rBRDFBase = BRDFNull()",
        "ITexture m_rBaseLevel = TextureWhite()", "ITexture m_rLuminosityColor = TextureBlack()",
        "int m_iDoReflect = 0", "int m_iDoBackfaceReflect = 1", "IRayProbe m_rReflectProbe = RayProbeNull()",
        "ITexture m_rReflectColor = TextureBlack()", "int m_iDoRefract = 0",
        "IRayProbe m_rRefractProbe = RayProbeNull()", "ITexture m_rRefractColor = TextureBlack()",
        "IBRDF m_rBRDFHighlight = BRDFNull()", "ITexture m_rHighlightLevel = TextureWhite()",
        "ITexture m_rBump = TextureBlack()", "ILightManager m_rLightManager = LightManager()"},
       kNone},
      {"StdEffectClasses_Surfaces.orfx", "BRDFLambert", "IBRDF", {"ITexture m_rColor = TextureWhite()"}, kNone},
      {"StdEffectClasses_Surfaces.orfx", "BRDFNull", "IBRDF", kNone, kNone},
      {"StdEffectClasses_Surfaces.orfx", "RayProbeNull", "IRayProbe", kNone, kNone},
      {"StdEffectClasses_Surfaces.orfx", "FunctorNull", "IFunctor", kNone, kNone},
      {"StdEffectClasses_Surfaces.orfx", "RemapFloatNull", "IRemapFloat", kNone, kNone},
      {"StdEffectClasses_Surfaces.orfx", "AbsorptionNull", "IAbsorption", kNone, kNone},
      // Textures
      {"StdEffectClasses_Textures.orfx", "TextureWhite", "ITexture", kNone, kNone},
      {"StdEffectClasses_Textures.orfx", "TextureBlack", "ITexture", kNone, kNone},
      {"StdEffectClasses_Textures.orfx", "TextureRed", "ITexture", kNone, kNone},
      {"StdEffectClasses_Textures.orfx", "TextureConstantColor", "ITexture", {"vec3 m_vColor = vec3(0.0)"}, kNone},
      {"StdEffectClasses_Textures.orfx", "TextureConstantColor4", "ITexture", {"vec4 m_vColor = vec4(0.0)"}, kNone},
      {"StdEffectClasses_Textures.orfx", "CoordGenUVW", "ICoordGen", kNone, kNone},
      // The plug-in's environment and material surface
      {"Tolvek_Shaders.orfx", "SurfaceEnvironmentPalvioGI", "ISurface",
       {"ITexture m_rEnvironmentTexture = TextureBlack()", "ITexture m_rReflectionTexture = TextureBlack()",
        "ITexture m_rGITexture = TextureBlack()", "float m_fGIEnvMultiplier = 1.0",
        "int m_iDoLocalGIBackgroundColor = 1", "vec3 m_vLocalGIBackgroundColor = vec3(0.0)",
        "IAtmosphere m_rAtmosphereShader = AtmosphereNull()", "int m_iDoAtmosphere = 0",
        "int m_iRefractionUsesReflectionTexture = 1", "bool m_bOpaqueAlpha = true"},
       kColor},
      {"Tolvek_OrvexBased.orfx", "SurfaceKV_MaterialAssembly", "ISurface",
       {"IAccumulator m_rAccumColor = AccumulatorColorStd()", "IBRDF m_rBRDFBase = BRDFNull()",
        "ITexture m_rBaseLevel = TextureWhite()", "ITexture m_rHighlightLevel = TextureWhite()",
        "ITexture m_rLuminosityColor = TextureBlack()", "int m_iDoReflect = 0", "int m_iDoBackfaceReflect = 1",
        "IRayProbe m_rReflectProbe = RayProbeNull()", "ITexture m_rReflectColor = TextureBlack()",
        "int m_iDoRefract = 0", "IRayProbe m_rRefractProbe = RayProbeNull()",
        "ITexture m_rRefractColor = TextureBlack()", "ITexture m_rEmissionColor = TextureBlack()",
        "int m_iDoLighting = 1", "IBRDF m_rBRDFHighlight = BRDFNull()", "ITexture m_rBump = TextureBlack()",
        "ILightManager m_rLightManager = LightManager()"},
       {"coord vec3 m_vVertexColors"}},
  };
  // Returns the static itself, not a copy, so references to rows stay valid after the call, until
  // statics are destroyed at program exit.
  return table;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
