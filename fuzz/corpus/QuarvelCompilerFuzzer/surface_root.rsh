rayattribute int depthInfo;
rayattribute vec3 prefixPrimitiveAuxColor;
rayattribute float prefixPrimitiveAuxFloat;
rayattribute primitive lastHit;
rayattribute bool inside;
varying vec2 Coord;
varying vec4 Position_WorldSpace;
varying vec3 Normal;
static float g_time;
static vec3 g_ambient = vec3(0.1000000000000000, 0.2000000000000000, 0.3000000000000000);

void _ctor_static_k1f();
void _ctor_instance_k1f();
void Init_k1f();
int GetRayCount_k1f(int i);
void Shade_k1f();

void setup()
{
	Init_k1f();
	qv_OutputRayCount[0] = GetRayCount_k1f(0);
	qv_OutputRayCount[1] = GetRayCount_k1f(1);
	qv_OutputRayCount[2] = GetRayCount_k1f(2);
	qv_OutputRayCount[3] = GetRayCount_k1f(3);
	qv_OutputRayCount[4] = GetRayCount_k1f(4);
	qv_OutputRayCount[5] = GetRayCount_k1f(5);
	qv_OutputRayCount[6] = GetRayCount_k1f(6);
	qv_OutputRayCount[7] = GetRayCount_k1f(7);
}
void main()
{
	_ctor_static_k1f();
	_ctor_instance_k1f();
	Shade_k1f();
}

