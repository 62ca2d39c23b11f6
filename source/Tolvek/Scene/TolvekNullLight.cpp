/*
 * Creation is one base-class call; no shader input is set here.
 */
#include "Scene/TolvekNullLight.h"

CTolvekNullLight::CTolvekNullLight(ITolvekSceneServer* sceneServer) : CTolvekLightWrapper(sceneServer) {}

bool CTolvekNullLight::Create() { return CreateInstanceShader(false); }
