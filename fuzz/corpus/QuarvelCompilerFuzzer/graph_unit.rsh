uniform int __outputAttachmentIndex_o_alpha;
uniform int __outputAttachmentIndex_o_color;

struct Light_k2
{
	vec3 position;
	float power;
	int kind;
};
struct Hit_k3
{
	Light_k2 light;
	float weights[4];
};

uniformblock samples_k7
{
	int count;
	vec2 points[1];
};
uniformblock lights_k8
{
	mat4 frames[2];
	primitive targets[1];
};
rayattribute int depthInfo;
rayattribute vec3 prefixPrimitiveAuxColor;
varying vec2 Coord;
varying vec3 Normal;
varying vec4 Position_WorldSpace;
const int kCount_k4 = 3;
const float kScale_k4 = (2.000000000000000*0.5000000000000000);
uniform vec3 colours_k5[kCount_k4];
uniform int colours_k5Length;
uniform float m_gain_k6 = 1.000000000000000;
mutable uniform float exposure_k6 = 1.000000000000000e-05;
uniform sampler2D image_k9;
uniform int image_k9Width;
uniform mat4 frames_k10[(2*2)];
uniform primitive target_k11;
uniform bool enabled_k12 = true;
uniform ivec2 tiles_k13;
static int g_instance;
static Light_k2 g_light;

vec3 Matte_Shade_k14(vec3 n);
vec3 Glossy_Shade_k15(vec3 n, float roughness);
vec3 Shade_Dispatch_k16(int which, vec3 n);
Light_k2 __ctor__k17(vec3 position, float power);
float Unused_k18(float x);
void Empty_k19();

void _ctor_static_k1f()
{
	g_light = __ctor__k17(vec3(0.0000000000000000, 10.00000000000000, 0.0000000000000000), 100.0000000000000);
}
void _ctor_instance_k1f()
{
	g_instance = 1;
	;
}
void Init_k1f()
{
}
int GetRayCount_k1f(int i)
{
	if ((i==0))
		return (1+samples_k7.count);

	else
		return 0;
}
Light_k2 __ctor__k17(vec3 position, float power)
{
	Light_k2 result;
	result.position = position;
	result.power = power;
	result.kind = 0;
	return result;
}
vec3 Matte_Shade_k14(vec3 n)
{
	vec3 c = (n*m_gain_k6);
	if ((m_gain_k6>1.000000000000000))
		c = -c;
	return c;
}
vec3 Glossy_Shade_k15(vec3 n, float roughness)
{
	float k = ((1.000000000000000-roughness)*kScale_k4);
	return (vec3(k)*abs(n));
}
vec3 Shade_Dispatch_k16(int which, vec3 n)
{
	if ((which==0))
		return Matte_Shade_k14(n);

	else
		if ((which==1))
			return Glossy_Shade_k15(n, 0.5000000000000000);

		else
			return vec3(0.0000000000000000);
}
// optimizer removed definition of never-called function Unused_k18
// optimizer removed definition of empty function Empty_k19
void Shade_k1f()
{
	vec3 colour = Shade_Dispatch_k16(g_instance, normalize(Normal));
	// optimizer removed call to empty function Empty_k19
	// emitting parameters of removed call as standalone expressions:
	{
		colour;
		(colour*2.000000000000000);
	};
	// optimizer removed call to empty function Empty_k19
;
	vec2 sum = vec2(0.0000000000000000);
	for(	int i = 0;
	(i<samples_k7.count);i++)
	{
		sum+= samples_k7.points[i];
	}
	sum+= samples_k7.points[1];
	sum+= samples_k7.points[3];
	int j = 0;
	while((j<colours_k5Length))
	{
		colour+= colours_k5[j];
		j+= 1;
	}
	do
	{
		j-= 1;
	}
	while((j>0));
	Hit_k3 hit;
	hit.light = g_light;
	hit.weights[2] = kScale_k4;
	mat4 frame = (lights_k8.frames[1]*frames_k10[3]);
	vec4 texel = texture2D(image_k9, ((Coord*float(image_k9Width))/vec2(tiles_k13)));
	float alpha = ((depthInfo>0)) ? (texel.a) : (1.000000000000000);
	if (((enabled_k12&&(target_k11!=qv_NullPrimitive))&&(lights_k8.targets[0]==target_k11)))
		qvEmitToPrimitive(0, target_k11);
	accumulate(__outputAttachmentIndex_o_color, vec4(((colour+prefixPrimitiveAuxColor)*exposure_k6), alpha));
	accumulate(__outputAttachmentIndex_o_alpha, vec3(frame[0].xyz));
	accumulate(-1, vec3(sum, hit.weights[2]));
}

