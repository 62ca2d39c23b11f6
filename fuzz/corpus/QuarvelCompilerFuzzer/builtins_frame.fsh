// Every frame-shader built-in and the whole math library.
uniform sampler2D image;
rayattribute vec3 colour;

void math(float f, vec2 v2, vec3 v3, vec4 v4, int i, ivec2 i2, ivec3 i3, ivec4 i4, mat2 m2, mat3 m3, mat4 m4)
{
	vec4 a = radians(v4) + degrees(v4) + sin(v4) + cos(v4) + tan(v4) + asin(v4) + acos(v4);
	vec3 b = atan(v3, v3) + atan(v3) + sinh(v3) + cosh(v3) + tanh(v3);
	vec2 c = pow(v2, v2) + exp(v2) + log(v2) + exp2(v2) + log2(v2) + sqrt(v2) + inversesqrt(v2);
	float d = abs(f) + sign(f) + floor(f) + ceil(f) + trunc(f) + round(f) + fract(f);
	ivec3 e = abs(i3) + sign(i3);
	vec4 g = mod(v4, v4) + mod(v4, f) + min(v4, v4) + min(v4, f) + max(v4, v4) + max(v4, f);
	ivec2 h = min(i2, i2) + min(i2, i) + max(i2, i2) + max(i2, i) + clamp(i2, i2, i2) + clamp(i2, 0, 1);
	int k = clamp(i, 0, 9) + min(i, 2) + max(i, 3) + abs(i) + sign(i);
	vec3 l = clamp(v3, v3, v3) + clamp(v3, 0.0, 1.0) + mix(v3, v3, v3) + mix(v3, v3, 0.5);
	vec3 m = step(v3, v3) + step(0.5, v3) + smoothstep(v3, v3, v3) + smoothstep(0.0, 1.0, v3);
	bvec4 n = isnan(v4);
	bool o = isinf(f);
	float p = length(v3) + distance(v2, v2) + dot(v4, v4);
	vec3 q = cross(v3, v3) + normalize(v3) + faceforward(v3, v3, v3) + reflect(v3, v3) + refract(v3, v3, 1.5);
	mat2 r = matrixCompMult(m2, m2) + transpose(m2) + inverse(m2) + outerProduct(v2, v2);
	float s = determinant(m3) + determinant(m4) + determinant(m2);
	mat3 t = inverse(m3) * transpose(m3) * outerProduct(v3, v3);
	mat4 u = inverse(m4) * transpose(m4) * outerProduct(v4, v4) * matrixCompMult(m4, m4);
	bvec3 w = lessThan(v3, v3);
	w = lessThanEqual(v3, v3);
	w = greaterThan(i3, i3);
	w = greaterThanEqual(i3, i3);
	bvec2 x = equal(v2, v2);
	x = equal(i2, i2);
	x = equal(x, x);
	x = notEqual(v2, v2);
	x = notEqual(i2, i2);
	x = notEqual(x, not(x));
	bool y = any(w) || all(n) || o;
	ivec4 z = floatBitsToInt(v4) + i4;
	vec4 zz = intBitsToFloat(z);
	colour = a.xyz + b + c.xyx + vec3(d) + vec3(e) + g.xyz + vec3(h, k) + l + m + vec3(p) + q + vec3(r[0], s) + t[1] + u[2].xyz + zz.xyz;
	if (y)
		colour = -colour;
}

void main()
{
	qvSeedRandom(qv_FrameNumber);
	float r = qvRandom();
	vec2 r2 = qvRandom2();
	vec3 r3 = qvRandom3();
	int h = qvHash(1) + qvHash(ivec2(1, 2)) + qvHash(ivec3(1)) + qvHash(ivec4(qv_PixelCoord, qv_ViewportOrigin));
	float hf = qvHashToFloat(h);
	ivec2 size = qv_ViewportSize + qv_FrameBufferSize + textureSize(image, 0);
	vec4 t = texture2D(image, r2) + texture2DLod(image, r2, 1.0) + texture2DGrad(image, r2, r2, r2) + texelFetch(image, size, 0);
	qvBeginSample(qv_SamplePosition);
	qvBeginSample(vec2(qv_PixelCoord) + r2, 0.5);
	qvSetRayCone(0.0, 0.001);
	vec3 o = qvOffsetRayOrigin(vec3(0), vec3(0, 0, 1));
	bool ok = qvEmitRay(0, o, vec3(0, 0, -1));
	ok = qvEmitRay(1, o, r3, 0.0, qv_Infinity) && ok;
	ok = qvEmitRay(2, o, r3, 0.0, 1.0, qv_NullPrimitive) || ok;
	ok = qvEmitRay(qv_RayClassCount - 1, o, r3, 0.0, 1.0, qv_NullPrimitive, primitive(0));
	ok = qvEmitShadowRay(3, o, r3, 0.0, 1.0, qv_NullPrimitive);
	ok = qvEmitShadowRay(3, o, r3, 0.0, 1.0, qv_NullPrimitive, qv_NullPrimitive);
	ok = qvEmitToPrimitive(4, qv_NullPrimitive);
	bool blocked = qvOccluded(o, r3, 0.0, 1.0);
	float distance = qvClosestHit(o, r3, 0.0, qv_Infinity);
	math(r + hf + distance, r2, r3, t, qv_SampleIndex, size, ivec3(qv_MaxRayDepth), ivec4(1), mat2(1.0), mat3(1.0), mat4(1.0));
	accumulate(0, colour);
	accumulate(1, vec4(colour, blocked ? 1.0 : 0.0));
}

void setup()
{
	qv_OutputRayCount = 16;
}
