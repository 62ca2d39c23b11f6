rayattribute int depthInfo;
rayattribute vec3 prefixPrimitiveAuxColor;

void Init_k2a();
int GetRayCount_k2a();
void Render_k2a();

void setup()
{
	Init_k2a();
	qv_OutputRayCount = GetRayCount_k2a();
}
void main()
{
	Render_k2a();
}

