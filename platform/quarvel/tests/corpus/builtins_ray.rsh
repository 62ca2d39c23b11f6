// Every ray-shader built-in that the frame corpus does not use.
varying vec2 Coord;
varying vec3 Uvw;
varying vec4 Position_WorldSpace;
rayattribute vec3 colour;
rayattribute primitive from;

void main()
{
	vec3 o = qv_RayOrigin + qv_RayDirection * (qv_RayTMin + qv_RayTMax);
	int c = qv_RayClass + qv_RayDepth + qv_TriangleIndex + qv_FrameNumber + qv_MaxRayDepth + qv_SampleIndex;
	bool flags = qv_RayIsShadow || qv_HitFound || qv_FrontFacing;
	from = qv_RayMissTarget == qv_RayPrefix ? qv_Primitive : from;
	vec3 p = qv_HitPosition + qv_GeometricNormal * qv_HitDistance + vec3(qv_Barycentrics, qv_RayConeWidth + qv_RayConeSpread);
	p += qvCornerPosition(0) + qvVaryingAtCorner(Uvw, 1) + vec3(qvVaryingAtCorner(Coord, 2), 0.0);
	vec4 corner = qvVaryingAtCorner(Position_WorldSpace, c);
	vec3 dPdu, dPdv;
	bool ok = qvPositionDerivatives(Coord, dPdu, dPdv) && qvPositionDerivatives(Uvw, dPdu, dPdv);
	mat4 m = qv_PrimitiveTransformMatrix * qv_PrimitiveTransformMatrixInverse * qv_PrimitiveTransformMatrixInverseTranspose;
	ok = ok && qvContinueRay() && qvEmitTransmissionRay(c, o, qv_RayDirection, 0.0, qv_RayTMax, from);
	colour = (m * corner).xyz + p + o + dPdu + dPdv + vec3(qv_PixelCoord, qv_SamplePosition.x) + vec3(qv_ViewportOrigin + qv_ViewportSize + qv_FrameBufferSize, 0);
	if (flags && ok)
		accumulate(0, colour);
}

void setup()
{
	for (int i = 0; i < qv_RayClassCount; ++i)
		qv_OutputRayCount[i] = i;
}
