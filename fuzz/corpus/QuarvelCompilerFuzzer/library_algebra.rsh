// Library-like code: algebra, swizzles, overloads, out and inout,
// loops, structs, arrays and mixed int and float arithmetic.
#version 120
struct Frame
{
	vec3 tangent, bitangent, normal;
};
struct Sampled
{
	Frame frame;
	float pdf;
	int lobes[3];
} g_lastSample;

const float PI = 3.14159265;
const int LOBES = 1 + 2;
const vec3 UP = vec3(0, 0, 1);
uniform float weights[LOBES * 2];
uniform mat3 tint;
rayattribute int depthInfo;
varying vec3 Normal;

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float luminance(vec4 c) { return luminance(c.rgb) * c.a; }
int twice(int x) { return x * 2; }
float twice(float x) { return x * 2.0; }
vec3 twice(vec3 v) { return v + v; }

Frame makeFrame(vec3 n)
{
	Frame f;
	f.normal = normalize(n);
	vec3 a = abs(f.normal.x) > 0.9 ? vec3(0, 1, 0) : vec3(1, 0, 0);
	f.tangent = normalize(cross(a, f.normal));
	f.bitangent = cross(f.normal, f.tangent);
	return f;
}

vec3 toWorld(Frame f, vec3 v) { return v.x * f.tangent + v.y * f.bitangent + v.z * f.normal; }

void orthonormalize(inout vec3 a, inout vec3 b, out vec3 c)
{
	a = normalize(a);
	b = normalize(b - dot(a, b) * a);
	c = cross(a, b);
}

void swizzles(inout vec4 v)
{
	v.xy = v.yx;
	v.zw *= 2.0;
	v.rgb += vec3(1);
	v.x++;
	--v.y;
	vec2 st = v.st;
	v = vec4(st, v.pq);
	v[2] = v[3] - v[0];
}

mat4 compose(mat4 a, mat3 r, vec3 t)
{
	mat4 m = mat4(r);
	m[3] = vec4(t, 1.0);
	m[3][3] = 1.0;
	mat4 n = a * m;
	n *= 2.0;
	n = n / 2.0;
	return transpose(inverse(n)) * determinant(n) + matrixCompMult(a, m) - outerProduct(vec4(1), vec4(2));
}

float sumArray(float values[6])
{
	float total = 0.0;
	for (int i = 0; i < 6; ++i)
	{
		if (values[i] < 0.0)
			continue;
		total += values[i];
		if (total > 100.0)
			break;
	}
	return total;
}

int bits(int x, ivec2 y)
{
	int r = (x << 2) | (x >> 1) & 7 ^ ~x % 5;
	ivec2 z = y * 2 + ivec2(1, 2) / 3 - y % 2;
	r <<= 1;
	r %= 9;
	return r + z.x - z.y;
}

bool logic(bool a, bool b) { return a ^^ b || !a && b == true; }

float mixed(int i, float f, ivec3 iv, vec3 v)
{
	float a = i + f;
	float b = f * i - 1 / 2;
	vec3 c = iv + v;
	vec3 d = v * 2 + iv / 2;
	if (i > f || f == i)
		a = a + 1;
	float e = i;
	vec3 g = iv;
	return a + b + c.x + d.y + e + g.z + twice(3) + twice(1.5);
}

float unfinished(float x)
{
	if (x > 0.0)
		return x;
}

void main()
{
	later(g_declaredLater);
	Frame f = makeFrame(Normal);
	vec3 a = vec3(1, 0, 0), b = vec3(0, 1, 0), c;
	orthonormalize(a, b, c);
	vec4 v = vec4(a, 1.0);
	swizzles(v);
	float w[6];
	for (int i = 0; i < 6; i++)
		w[i] = weights[i] * float(i) + PI;
	int n = 0;
	while (n < LOBES) n++;
	do { n--; } while (n > 0);
	for (bool go = true; go; ) go = false;
	mat4 m = compose(mat4(1.0), tint, toWorld(f, UP));
	vec3 x = vec3(m * vec4(a, 1.0));
	vec3 y = (vec4(b, 0.0) * m).xyz;
	mat2 r2 = mat2(1, 2, 3, 4);
	mat3 r3 = mat3(vec3(1), vec3(2), vec3(3));
	vec2 q = r2 * vec2(1.0) + vec2(r3[0].xy);
	g_lastSample.frame = f;
	g_lastSample.pdf = luminance(vec4(x + y, sumArray(w))) + luminance(c);
	g_lastSample.lobes[1] = bits(n, ivec2(3, 4));
	Sampled copy = g_lastSample;
	bool same = copy == g_lastSample && copy.frame.normal != vec3(0);
	if (logic(same, q.x > q.y))
		depthInfo = depthInfo + 1;
	depthInfo += int(mixed(2, 0.5, ivec3(1), vec3(2)) + unfinished(1.0));
	float s = -2147483648 + 0x7F + 017 + .5 + 1. + 1e-3 + 2.5E+2 + 1.0f + 2f;
	depthInfo = int(s) > 0 ? depthInfo : -depthInfo, depthInfo;
}

// Called above without a prototype; reads a global declared below it.
void later(inout float x)
{
	x = x * g_declaredLater;
}

static float g_declaredLater = 2.0;
