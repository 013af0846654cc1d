/*
 * Computes exp and ln of doubles through a table-driven double-pair path, and falls back to the
 * long double library routines when that path declines. quickExp and quickLn each reduce the
 * argument with a table row, evaluate a short series, and gather the parts into a Pair with exact
 * sums and products from double_pair. They then pass the pair to roundsSafely, which accepts only
 * when the extended result rounded to a double would be that same hi. ExtendedExp and ExtendedLn
 * try the quick path first and call std::exp or std::log on long double otherwise, so both routes
 * give the same double.
 */
#include "engine/stdlib/extended_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/stdlib/double_pair.h"

// This file is built with floating contraction off: the exact sums and products below rely on
// every operation being rounded on its own.

namespace kv::engine {
namespace {

using namespace double_pair;

// 2^(j/64) as pairs.
constexpr Pair kExp2[64] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};

// For j of the mantissa's top 8 bits: r near 1 / (1 + (j + 0.5) / 256) in 26 bits, so that its
// products with the halves of a split mantissa are exact, and -ln(r) as a pair.
struct LnRow {
  // The reciprocal used by quickLn: the mantissa times r lands within 2^-9 of 1, and its 26 bits
  // keep the products with the split mantissa halves exact.
  double r;
  // High part of -ln(r). It is added to e * ln(2), because ln(m) = ln(m * r) - ln(r).
  double hi;
  // Low part of -ln(r). It goes only into the final correction sum, so its rounding never reaches
  // the leading terms.
  double lo;
};
// Row j is chosen by the top 8 bits of the mantissa, (bits >> 44) & 255. For m = 1.25, j = 64 and
// r is about 1 / 1.252, so m * r is about 0.9985.
constexpr LnRow kLnRows[256] = {
    {0x1.ff00800000000p-1, 0x1.ff7faa9ab1166p-10, 0x1.e29e0f6a93947p-64},
    {0x1.fd04798000000p-1, 0x1.7ee1039d82eabp-8, -0x1.696974aee8e32p-62},
    {0x1.fb0c610000000p-1, 0x1.3e7299325a7dap-7, -0x1.46f29a0473ba0p-61},
    {0x1.f9182b8000000p-1, 0x1.bcf70cb74384ep-7, 0x1.a7ef6389fd6edp-64},
    {0x1.f727cd0000000p-1, 0x1.1d7f7b69eebe8p-6, 0x1.24e01961e56b2p-61},
    {0x1.f53b3a0000000p-1, 0x1.5c45ad3b8d391p-6, -0x1.5e16d2e72d8b4p-61},
    {0x1.f352688000000p-1, 0x1.9ace7069cc517p-6, 0x1.3d29c1420a055p-60},
    {0x1.f16d4c8000000p-1, 0x1.d91a5f0d43ccbp-6, 0x1.554c6577a582ep-60},
    {0x1.ef8bdb0000000p-1, 0x1.0b94fb699617ap-5, -0x1.8ef80f32ba874p-60},
    {0x1.edae0a8000000p-1, 0x1.2a7ec3e54e874p-5, -0x1.ff6915ca75378p-61},
    {0x1.ebd3d00000000p-1, 0x1.494acbb4d911dp-5, -0x1.dd6a40b78dde6p-59},
    {0x1.e9fd210000000p-1, 0x1.67f94f514bd98p-5, 0x1.0e33f276d3f6bp-59},
    {0x1.e829f38000000p-1, 0x1.868a84cc3f6d0p-5, -0x1.5616956fc9f8cp-59},
    {0x1.e65a3d8000000p-1, 0x1.a4fea4163d239p-5, 0x1.7c1c0051e8a2dp-60},
    {0x1.e48df58000000p-1, 0x1.c355de8d21f2dp-5, 0x1.7e7afe20b2642p-59},
    {0x1.e2c5118000000p-1, 0x1.e1906fce76016p-5, -0x1.880c53f5b06b1p-62},
    {0x1.e0ff880000000p-1, 0x1.ffae8cd9b9308p-5, -0x1.12f676841c885p-59},
    {0x1.df3d4f0000000p-1, 0x1.0ed83a81526fep-4, 0x1.736add5bfca4dp-58},
    {0x1.dd7e5e0000000p-1, 0x1.1dcb27e5b1946p-4, -0x1.460585790db92p-58},
    {0x1.dbc2ac0000000p-1, 0x1.2cb0276f5de1fp-4, 0x1.ba532b6a28fe7p-59},
    {0x1.da0a2f0000000p-1, 0x1.3b875b6f1b6f0p-4, -0x1.050958b5f9a9ep-58},
    {0x1.d854df8000000p-1, 0x1.4a50d1801b042p-4, 0x1.9b66ec4006e26p-58},
    {0x1.d6a2b30000000p-1, 0x1.590cb20301c2bp-4, -0x1.9883748016b82p-58},
    {0x1.d4f3a28000000p-1, 0x1.67bb07d0ec0fcp-4, -0x1.a995841d3cec2p-59},
    {0x1.d347a48000000p-1, 0x1.765bf4486be15p-4, 0x1.817a8fafb3225p-58},
    {0x1.d19eb18000000p-1, 0x1.84ef881c8282bp-4, 0x1.f1ecb3c0e7ebdp-59},
    {0x1.cff8c00000000p-1, 0x1.9375e65595edep-4, 0x1.0dce0322e68c6p-58},
    {0x1.ce55c90000000p-1, 0x1.a1ef1cc461cd4p-4, 0x1.71d7e5e6b9635p-58},
    {0x1.ccb5c38000000p-1, 0x1.b05b4ba0e4400p-4, 0x1.68a3e59c9851ep-61},
    {0x1.cb18a88000000p-1, 0x1.beba822b46765p-4, -0x1.01137c771aca5p-58},
    {0x1.c97e6f8000000p-1, 0x1.cd0cddb2c13e3p-4, -0x1.a5c7906a4dab2p-59},
    {0x1.c7e7118000000p-1, 0x1.db526ede7d928p-4, 0x1.c74570723ea44p-59},
    {0x1.c652860000000p-1, 0x1.e98b547e71467p-4, 0x1.d6a7143a56198p-58},
    {0x1.c4c0c60000000p-1, 0x1.f7b7a0a437ddfp-4, 0x1.122ed045ac650p-60},
    {0x1.c331ca0000000p-1, 0x1.02ebb547f3d4cp-3, 0x1.bc4641b54e7e8p-59},
    {0x1.c1a58b0000000p-1, 0x1.09f562d4719c4p-3, 0x1.a8f54361d6730p-60},
    {0x1.c01c020000000p-1, 0x1.10f8e2fe539b2p-3, 0x1.fbfcc61e56c6ap-57},
    {0x1.be95270000000p-1, 0x1.17f644b5ca612p-3, -0x1.1e9f6c6bd5daap-57},
    {0x1.bd10f38000000p-1, 0x1.1eed9067dc2c3p-3, -0x1.878ed15cbd53ep-59},
    {0x1.bb8f608000000p-1, 0x1.25ded11cc6ad2p-3, -0x1.6eee8980be39bp-60},
    {0x1.ba10678000000p-1, 0x1.2cca0fe05f251p-3, -0x1.be3ebfaea7accp-58},
    {0x1.b894018000000p-1, 0x1.33af585e70e50p-3, 0x1.d209fd41cfe65p-57},
    {0x1.b71a288000000p-1, 0x1.3a8eb1ee1a377p-3, -0x1.e1baa329ebcc7p-58},
    {0x1.b5a2d50000000p-1, 0x1.41682b3127bc1p-3, -0x1.e2781fac17e07p-57},
    {0x1.b42e010000000p-1, 0x1.483bcc1c6e3dep-3, -0x1.cf6dc0d5f5766p-58},
    {0x1.b2bba60000000p-1, 0x1.4f099f46230b2p-3, 0x1.a4a02a1b2323fp-61},
    {0x1.b14bbe0000000p-1, 0x1.55d1ad3632d6fp-3, -0x1.a80966e065039p-58},
    {0x1.afde428000000p-1, 0x1.5c94011a972bap-3, -0x1.7fb5a44f69fadp-57},
    {0x1.ae732e0000000p-1, 0x1.6350a1aeaa758p-3, 0x1.b4eb812d86078p-57},
    {0x1.ad0a798000000p-1, 0x1.6a079d167aad2p-3, -0x1.d65cbac299a6dp-62},
    {0x1.aba41f8000000p-1, 0x1.70b8fa9f1aa77p-3, -0x1.f8aeacc83237ap-57},
    {0x1.aa401a8000000p-1, 0x1.7764c1d5f2128p-3, -0x1.084ee16cb5e17p-57},
    {0x1.a8de648000000p-1, 0x1.7e0afcf20c274p-3, 0x1.64b1e030c7afdp-63},
    {0x1.a77ef78000000p-1, 0x1.84abb6736513ap-3, -0x1.12d4e4a5c0148p-60},
    {0x1.a621cd8000000p-1, 0x1.8b46f9233625cp-3, 0x1.010c17423aed1p-57},
    {0x1.a4c6e20000000p-1, 0x1.91dcc8c740bdep-3, 0x1.ab777bfd1742dp-58},
    {0x1.a36e2e8000000p-1, 0x1.986d331b180cbp-3, -0x1.f5248a5e09269p-58},
    {0x1.a217ae8000000p-1, 0x1.9ef83c6069a34p-3, 0x1.b3100609eb308p-57},
    {0x1.a0c35b8000000p-1, 0x1.a57df2df44dcdp-3, 0x1.8b83b398e1e1dp-61},
    {0x1.9f71310000000p-1, 0x1.abfe5b566124cp-3, -0x1.1f62be1faff70p-57},
    {0x1.9e21298000000p-1, 0x1.b2797fa96320cp-3, 0x1.49432625911a4p-57},
    {0x1.9cd3400000000p-1, 0x1.b8ef678420c3bp-3, -0x1.3337a1c72a7bbp-58},
    {0x1.9b876f8000000p-1, 0x1.bf601acde44e2p-3, 0x1.ce6bc33d36bd1p-57},
    {0x1.9a3db28000000p-1, 0x1.c5cba428ae426p-3, -0x1.fabd30792e0f1p-59},
    {0x1.98f6040000000p-1, 0x1.cc320bf976502p-3, 0x1.049a653792fdap-57},
    {0x1.97b05f8000000p-1, 0x1.d293585e6b3e7p-3, -0x1.34022aa66b8c3p-58},
    {0x1.966cc00000000p-1, 0x1.d8ef922f31d5ep-3, 0x1.a03c9b4dd1ca3p-58},
    {0x1.952b210000000p-1, 0x1.df46bff922d30p-3, -0x1.8e3a44301190fp-59},
    {0x1.93eb7d0000000p-1, 0x1.e598ed9087e2fp-3, -0x1.4ac78f4ab6559p-58},
    {0x1.92add00000000p-1, 0x1.ebe61f6dd7b0bp-3, -0x1.0cc3f72887db2p-59},
    {0x1.9172150000000p-1, 0x1.f22e5f50f105ep-3, 0x1.8f9f41bd9ec66p-59},
    {0x1.9038480000000p-1, 0x1.f871b21955045p-3, 0x1.9256b635bebeep-58},
    {0x1.8f00640000000p-1, 0x1.feb021f6607cep-3, -0x1.9a5595689a92cp-66},
    {0x1.8dca640000000p-1, 0x1.0274dcaac2330p-2, -0x1.7cc60e8ca9ba8p-58},
    {0x1.8c96450000000p-1, 0x1.058f3c473ebc6p-2, -0x1.91a691c0a33cep-59},
    {0x1.8b64018000000p-1, 0x1.08a73685457afp-2, 0x1.c3962d1d74e4ep-59},
    {0x1.8a33960000000p-1, 0x1.0bbccd0ad24bep-2, -0x1.7613a28f15195p-56},
    {0x1.8904fd8000000p-1, 0x1.0ed00579d7da5p-2, -0x1.58c8b5ed11bb9p-58},
    {0x1.87d8340000000p-1, 0x1.11e0e2f6d9cb7p-2, 0x1.c38198d95359bp-60},
    {0x1.86ad360000000p-1, 0x1.14ef676e8685bp-2, -0x1.533dfccd0b907p-56},
    {0x1.8583fe8000000p-1, 0x1.17fb98d2d095dp-2, 0x1.7aeab5d96bc90p-56},
    {0x1.845c8a0000000p-1, 0x1.1b05794107b49p-2, -0x1.224dc55d604fdp-56},
    {0x1.8336d48000000p-1, 0x1.1e0d0c3cf16bep-2, 0x1.eaf761a948d47p-57},
    {0x1.8212da0000000p-1, 0x1.211255626160cp-2, -0x1.2c25d6b27070bp-56},
    {0x1.80f0968000000p-1, 0x1.2415586551404p-2, 0x1.fe4851db31334p-57},
    {0x1.7fd0060000000p-1, 0x1.27161911f853dp-2, 0x1.e42c2ac967563p-57},
    {0x1.7eb1250000000p-1, 0x1.2a1499f662bc9p-2, 0x1.02d831548f451p-58},
    {0x1.7d93ef8000000p-1, 0x1.2d10df0c88583p-2, 0x1.01b9088ac32d0p-56},
    {0x1.7c78620000000p-1, 0x1.300aeb0e6350cp-2, -0x1.8aa44ff3d82b9p-59},
    {0x1.7b5e790000000p-1, 0x1.3302c0ca86589p-2, 0x1.b22a8e531dcb1p-58},
    {0x1.7a46300000000p-1, 0x1.35f865d93293ep-2, 0x1.4d8af2d65b002p-59},
    {0x1.792f840000000p-1, 0x1.38ebdbdced322p-2, -0x1.f60cc0fff2264p-56},
    {0x1.781a720000000p-1, 0x1.3bdd248914b6ap-2, 0x1.7788f17e00949p-56},
    {0x1.7706f58000000p-1, 0x1.3ecc45ba75f50p-2, 0x1.1cba0f9b6f3fcp-57},
    {0x1.75f50b8000000p-1, 0x1.41b9414f60befp-2, -0x1.47c3c8cfff4cfp-57},
    {0x1.74e4b08000000p-1, 0x1.44a41a96bc47cp-2, 0x1.eb757c8818d5dp-56},
    {0x1.73d5e10000000p-1, 0x1.478cd4f49b3dap-2, -0x1.0fff37d937d30p-57},
    {0x1.72c8998000000p-1, 0x1.4a7373e24f997p-2, 0x1.d6f60cabdd5c3p-56},
    {0x1.71bcd70000000p-1, 0x1.4d57f98bfe280p-2, -0x1.fef02f258763dp-57},
    {0x1.70b2968000000p-1, 0x1.503a682f31cb3p-2, -0x1.911adf36b94a8p-58},
    {0x1.6fa9d40000000p-1, 0x1.531ac4e3ee77fp-2, -0x1.60026cb32b71dp-56},
    {0x1.6ea28d0000000p-1, 0x1.55f910ab43ee2p-2, -0x1.46d637d033dd8p-56},
    {0x1.6d9cbe0000000p-1, 0x1.58d54f60e02f2p-2, 0x1.26a53ca7ec909p-56},
    {0x1.6c98638000000p-1, 0x1.5baf84f621b1ap-2, -0x1.11ace7860b836p-57},
    {0x1.6b957b0000000p-1, 0x1.5e87b2a12954bp-2, -0x1.78a88883b911fp-56},
    {0x1.6a94018000000p-1, 0x1.615ddb0f6c13dp-2, -0x1.9af9d10354ee1p-56},
    {0x1.6993f38000000p-1, 0x1.6432026ac47c0p-2, 0x1.c598031c93554p-57},
    {0x1.68954e0000000p-1, 0x1.67042b8783e31p-2, 0x1.43af736accc62p-57},
    {0x1.67980e0000000p-1, 0x1.69d4594c0362cp-2, 0x1.e1df980072b13p-56},
    {0x1.669c310000000p-1, 0x1.6ca28d4334985p-2, 0x1.af398922fbd20p-56},
    {0x1.65a1b40000000p-1, 0x1.6f6eca74b2292p-2, 0x1.64fef82d62c8ap-56},
    {0x1.64a8938000000p-1, 0x1.72391569d00e1p-2, 0x1.c6b9b93df4992p-56},
    {0x1.63b0cd8000000p-1, 0x1.75016e70aba62p-2, 0x1.467a6643358bdp-56},
    {0x1.62ba5f0000000p-1, 0x1.77c7d8c4bb914p-2, 0x1.65678fed041f8p-57},
    {0x1.61c5450000000p-1, 0x1.7a8c57b3df545p-2, 0x1.55e448fb5cf9bp-57},
    {0x1.60d17c8000000p-1, 0x1.7d4eee9e6ec6ep-2, 0x1.c58b0d672f14cp-57},
    {0x1.5fdf030000000p-1, 0x1.800f9f82c94cbp-2, 0x1.92bb773d4577dp-58},
    {0x1.5eedd60000000p-1, 0x1.82ce6c6de4d9dp-2, 0x1.ddda66ba84b43p-56},
    {0x1.5dfdf30000000p-1, 0x1.858b577b5cc43p-2, -0x1.472264bf6c626p-56},
    {0x1.5d0f570000000p-1, 0x1.8846644d00624p-2, 0x1.3d9cc92e95049p-58},
    {0x1.5c21ff8000000p-1, 0x1.8aff951ee1780p-2, 0x1.e169e4e01fe5bp-56},
    {0x1.5b35e98000000p-1, 0x1.8db6edb56272dp-2, -0x1.71293012f20f6p-58},
    {0x1.5a4b138000000p-1, 0x1.906c6d7844754p-2, 0x1.fb6095c8f89e6p-56},
    {0x1.59617a0000000p-1, 0x1.932019c435338p-2, -0x1.6e189025c98bcp-56},
    {0x1.58791a8000000p-1, 0x1.95d1f513dca0ap-2, 0x1.cae0044b48c3bp-57},
    {0x1.5791f38000000p-1, 0x1.9881fef5ea6f1p-2, 0x1.41949b8f784f4p-57},
    {0x1.56ac018000000p-1, 0x1.9b303cfa23620p-2, -0x1.b069632fd33d8p-56},
    {0x1.55c7428000000p-1, 0x1.9ddcb048ee742p-2, -0x1.1a03c1f25017dp-56},
    {0x1.54e3b40000000p-1, 0x1.a0875b9661d17p-2, 0x1.cb11e889280d6p-57},
    {0x1.5401540000000p-1, 0x1.a33040244fa63p-2, 0x1.cdaa793472311p-56},
    {0x1.5320200000000p-1, 0x1.a5d760c252c38p-2, -0x1.1f0eb920fd2cbp-57},
    {0x1.5240150000000p-1, 0x1.a87cc1d2db199p-2, 0x1.ebd3c25b3a840p-56},
    {0x1.5161320000000p-1, 0x1.ab2061b9ba0a1p-2, -0x1.82c250b988023p-57},
    {0x1.5083738000000p-1, 0x1.adc24679ae900p-2, -0x1.9d9baf355d479p-56},
    {0x1.4fa6d78000000p-1, 0x1.b06271997141cp-2, -0x1.61a205ddbe404p-59},
    {0x1.4ecb5c8000000p-1, 0x1.b300e323c02a3p-2, 0x1.13c95f35df119p-56},
    {0x1.4df0ff8000000p-1, 0x1.b59d9fc46a7c3p-2, -0x1.7821616b337f8p-59},
    {0x1.4d17bf0000000p-1, 0x1.b838a79e5c1f0p-2, -0x1.1c3fc5333f6aep-58},
    {0x1.4c3f980000000p-1, 0x1.bad1ff7ba9166p-2, 0x1.79e9ef580f439p-61},
    {0x1.4b68890000000p-1, 0x1.bd69a79798c48p-2, 0x1.6c94f12f76c49p-59},
    {0x1.4a92900000000p-1, 0x1.bfffa1c1b1084p-2, 0x1.3ae6254dd67c4p-56},
    {0x1.49bdaa8000000p-1, 0x1.c293f162c137cp-2, 0x1.88e14d29af8bap-56},
    {0x1.48e9d60000000p-1, 0x1.c52699f36cf6cp-2, 0x1.6d02b15418cc3p-57},
    {0x1.4817118000000p-1, 0x1.c7b79a4db6eb0p-2, -0x1.9f267260586b2p-57},
    {0x1.47455a8000000p-1, 0x1.ca46f6010b4e7p-2, -0x1.b67e827e6f27cp-56},
    {0x1.4674ae8000000p-1, 0x1.ccd4b0acca5f0p-2, 0x1.dfda05bbdcc15p-61},
    {0x1.45a50c8000000p-1, 0x1.cf60c948d2adap-2, -0x1.300034ffff0cbp-56},
    {0x1.44d6718000000p-1, 0x1.d1eb451f0b4c9p-2, 0x1.e30052dd7ea70p-56},
    {0x1.4408dc0000000p-1, 0x1.d47424cfeddd7p-2, -0x1.252da2bb5155ep-56},
    {0x1.433c4a8000000p-1, 0x1.d6fb6904107eap-2, 0x1.ca56ac2a0bc3fp-58},
    {0x1.4270ba8000000p-1, 0x1.d98115992f9b6p-2, 0x1.780e186b2837cp-56},
    {0x1.41a62a0000000p-1, 0x1.dc052ce5b79acp-2, 0x1.4f3ad9dd25350p-57},
    {0x1.40dc978000000p-1, 0x1.de87afb3ce71bp-2, 0x1.673a2a5363637p-62},
    {0x1.4014018000000p-1, 0x1.e1089ed5dd16ap-2, -0x1.ea28806dc95f6p-56},
    {0x1.3f4c650000000p-1, 0x1.e387fff618d76p-2, -0x1.b10801353de14p-57},
    {0x1.3e85c10000000p-1, 0x1.e605d2650c930p-2, -0x1.fb6213c36afd3p-56},
    {0x1.3dc0140000000p-1, 0x1.e882171421d52p-2, 0x1.a1567d83f10d8p-58},
    {0x1.3cfb5b8000000p-1, 0x1.eafcd23829d72p-2, -0x1.3dcf8e4741fb7p-57},
    {0x1.3c37960000000p-1, 0x1.ed7604d96663cp-2, 0x1.aa97fff48281ap-56},
    {0x1.3b74c18000000p-1, 0x1.efedb1a812a08p-2, 0x1.1d36a7fee3458p-59},
    {0x1.3ab2dc8000000p-1, 0x1.f263d9c06bbb8p-2, -0x1.ff8f91b57bb85p-58},
    {0x1.39f1e58000000p-1, 0x1.f4d87e47397e6p-2, 0x1.3f4c33074c911p-56},
    {0x1.3931da8000000p-1, 0x1.f74ba20c56c7ep-2, -0x1.8fa4e014cbf08p-56},
    {0x1.3872ba0000000p-1, 0x1.f9bd4648b9ea4p-2, 0x1.6a5a9c2f8920ap-59},
    {0x1.37b4828000000p-1, 0x1.fc2d6c3dfcf1bp-2, 0x1.818497c050839p-58},
    {0x1.36f7318000000p-1, 0x1.fe9c188165cffp-2, 0x1.3c82da895ff17p-58},
    {0x1.363ac60000000p-1, 0x1.0084a562b7386p-1, 0x1.bb0bd46216866p-57},
    {0x1.357f3e8000000p-1, 0x1.01ba8234665a4p-1, -0x1.bb9c9e6189f20p-55},
    {0x1.34c4990000000p-1, 0x1.02efa43dbd29cp-1, -0x1.21620c30cf24fp-57},
    {0x1.340ad48000000p-1, 0x1.04240b639e54cp-1, 0x1.26c3750e547ffp-55},
    {0x1.3351ee8000000p-1, 0x1.0557ba0d1634ep-1, -0x1.cfd039483e80bp-56},
    {0x1.3299e68000000p-1, 0x1.068aaf529e9dbp-1, -0x1.9c7004742842bp-56},
    {0x1.31e2ba0000000p-1, 0x1.07bceda6229fep-1, -0x1.fa544c874abeep-57},
    {0x1.312c678000000p-1, 0x1.08ee75d482414p-1, -0x1.e349ba65f822ep-55},
    {0x1.3076ee8000000p-1, 0x1.0a1f470096292p-1, -0x1.56a029e964ff8p-55},
    {0x1.2fc24c8000000p-1, 0x1.0b4f63acb3429p-1, -0x1.77034dd82771ap-59},
    {0x1.2f0e808000000p-1, 0x1.0c7ecbdaee533p-1, -0x1.051cb284b5007p-56},
    {0x1.2e5b888000000p-1, 0x1.0dad81415f87bp-1, 0x1.1e947fe36b1abp-55},
    {0x1.2da9640000000p-1, 0x1.0edb8310e5f5ep-1, 0x1.4a4aacf17ae11p-56},
    {0x1.2cf8108000000p-1, 0x1.1008d3e1eb146p-1, 0x1.17ee88145a953p-56},
    {0x1.2c478d0000000p-1, 0x1.113573c6a6282p-1, -0x1.d3961c14e1a98p-55},
    {0x1.2b97d80000000p-1, 0x1.126163ae9fa7bp-1, -0x1.9184054b89920p-56},
    {0x1.2ae8f08000000p-1, 0x1.138ca3b2b494fp-1, 0x1.7a1d50ac6dcd9p-55},
    {0x1.2a3ad48000000p-1, 0x1.14b735a5d9cd1p-1, 0x1.a7803fdbab206p-56},
    {0x1.298d830000000p-1, 0x1.15e119a91f4e4p-1, -0x1.1bfb213b837bdp-55},
    {0x1.28e0fa8000000p-1, 0x1.170a50bcf374ap-1, -0x1.82957d4077855p-56},
    {0x1.2835398000000p-1, 0x1.1832dbe6662d9p-1, -0x1.ad7fd52d254f4p-57},
    {0x1.278a3f0000000p-1, 0x1.195abb516c21ap-1, -0x1.8bbf89383cff6p-55},
    {0x1.26e0090000000p-1, 0x1.1a81f0e921d57p-1, 0x1.f289a842e14a0p-59},
    {0x1.2636970000000p-1, 0x1.1ba87c030ec1bp-1, -0x1.356a0604fbaf4p-57},
    {0x1.258de78000000p-1, 0x1.1cce5db3e8623p-1, -0x1.a4d4ed0e4a37ap-55},
    {0x1.24e5f88000000p-1, 0x1.1df397f4d53bfp-1, -0x1.78c3ba4b1c1e8p-55},
    {0x1.243ec98000000p-1, 0x1.1f182a24efdb0p-1, 0x1.b16ec91d2c24ep-55},
    {0x1.2398590000000p-1, 0x1.203c156589c7ap-1, 0x1.2168e69e1d314p-56},
    {0x1.22f2a58000000p-1, 0x1.215f5adcae729p-1, 0x1.a121d7bf2e024p-55},
    {0x1.224dae0000000p-1, 0x1.2281fad3661a0p-1, -0x1.d17379a9679d4p-57},
    {0x1.21a9710000000p-1, 0x1.23a3f677b8a53p-1, 0x1.df912ca473255p-56},
    {0x1.2105ed8000000p-1, 0x1.24c54e19b0793p-1, 0x1.a3fde33a77d58p-59},
    {0x1.2063220000000p-1, 0x1.25e602ef5d448p-1, -0x1.fabd2a64b9f45p-55},
    {0x1.1fc10e0000000p-1, 0x1.2706146c16c39p-1, -0x1.a1d4ee6e5ddc9p-56},
    {0x1.1f1faf0000000p-1, 0x1.28258594ff7d4p-1, -0x1.2ffd19dc8990fp-55},
    {0x1.1e7f058000000p-1, 0x1.2944541b8777bp-1, -0x1.801201e00964dp-55},
    {0x1.1ddf0f0000000p-1, 0x1.2a62830d6ee5ap-1, -0x1.90c59b0127701p-55},
    {0x1.1d3fca8000000p-1, 0x1.2b8012d008cc1p-1, -0x1.52b76b58651e2p-55},
    {0x1.1ca1378000000p-1, 0x1.2c9d02e53da10p-1, -0x1.854e660bc209ap-55},
    {0x1.1c03540000000p-1, 0x1.2db955840de23p-1, -0x1.a5021f1024518p-56},
    {0x1.1b661f8000000p-1, 0x1.2ed50a3494a5ap-1, -0x1.39e573501233dp-55},
    {0x1.1ac9988000000p-1, 0x1.2ff0224f4a221p-1, 0x1.30118b30686f5p-55},
    {0x1.1a2dbe8000000p-1, 0x1.310a9d6106312p-1, 0x1.049d8bd2cae43p-55},
    {0x1.19928f8000000p-1, 0x1.32247db1c2ca6p-1, 0x1.e6f57ac07849fp-56},
    {0x1.18f80b0000000p-1, 0x1.333dc2d49e776p-1, 0x1.3013734c52672p-56},
    {0x1.185e2f8000000p-1, 0x1.34566e311ec14p-1, 0x1.4ccd0101d6e56p-55},
    {0x1.17c4fc8000000p-1, 0x1.356e7f5f32979p-1, -0x1.f92616b9c7ee4p-55},
    {0x1.172c708000000p-1, 0x1.3685f7cd34b07p-1, 0x1.ce7b4e75851e9p-56},
    {0x1.16948a0000000p-1, 0x1.379cd8ee6de2bp-1, 0x1.3e96f28a181d1p-57},
    {0x1.15fd490000000p-1, 0x1.38b32177d778ep-1, -0x1.7911075d50952p-58},
    {0x1.1566ac0000000p-1, 0x1.39c8d2e21d7edp-1, 0x1.d295688206f20p-60},
    {0x1.14d0b18000000p-1, 0x1.3addeeaae1080p-1, -0x1.0c94aea321d90p-55},
    {0x1.143b590000000p-1, 0x1.3bf2747a3a70ep-1, -0x1.c50b87ab03d15p-55},
    {0x1.13a6a10000000p-1, 0x1.3d0665d4bb98fp-1, 0x1.70ec6974995f4p-57},
    {0x1.1312890000000p-1, 0x1.3e19c26772182p-1, 0x1.b285a1411d36fp-59},
    {0x1.127f100000000p-1, 0x1.3f2c8acf296cep-1, 0x1.277835c00cb0ap-55},
    {0x1.11ec348000000p-1, 0x1.403ec09aed256p-1, 0x1.9b1cc40ea17bcp-56},
    {0x1.1159f60000000p-1, 0x1.4150637f4b02dp-1, -0x1.6a8d6b774d775p-55},
    {0x1.10c8530000000p-1, 0x1.4261751255167p-1, -0x1.510558a7e3e34p-56},
    {0x1.10374b0000000p-1, 0x1.4371f50da3d9ep-1, -0x1.9150c559f7209p-56},
    {0x1.0fa6dd0000000p-1, 0x1.4481e41d1840ep-1, 0x1.80a32617f0490p-55},
    {0x1.0f17080000000p-1, 0x1.459142ef9dc69p-1, -0x1.150bf1edcee2dp-56},
    {0x1.0e87cb0000000p-1, 0x1.46a012372c746p-1, -0x1.389bd08560cacp-55},
    {0x1.0df9250000000p-1, 0x1.47ae52a8cae45p-1, -0x1.4c84eb3fc29dcp-56},
    {0x1.0d6b158000000p-1, 0x1.48bc0409503d9p-1, -0x1.4599d272d61fbp-55},
    {0x1.0cdd9a8000000p-1, 0x1.49c928f9e62bep-1, 0x1.1de5e0d31aca7p-55},
    {0x1.0c50b48000000p-1, 0x1.4ad5bf5d8ad24p-1, -0x1.51b27a33a034bp-55},
    {0x1.0bc4618000000p-1, 0x1.4be1c9dc12b79p-1, -0x1.faa58f3c08d9ep-55},
    {0x1.0b38a10000000p-1, 0x1.4ced4844aaaf5p-1, -0x1.69970a297a4f9p-55},
    {0x1.0aad720000000p-1, 0x1.4df83b5d59bc9p-1, -0x1.439a7ee43a3b8p-56},
    {0x1.0a22d38000000p-1, 0x1.4f02a3ef42f06p-1, 0x1.224c757fb51e8p-56},
    {0x1.0998c50000000p-1, 0x1.500c81cfe7435p-1, -0x1.a8b43f40f8096p-55},
    {0x1.090f458000000p-1, 0x1.5115d5cd2769cp-1, -0x1.17c1aa1ad5650p-56},
    {0x1.0886540000000p-1, 0x1.521ea0b805a45p-1, 0x1.313a7d524a066p-55},
    {0x1.07fdf00000000p-1, 0x1.5326e26c678adp-1, -0x1.dc64d5201f17bp-55},
    {0x1.0776180000000p-1, 0x1.542e9cb8d7d30p-1, -0x1.5b72a50ab920cp-55},
    {0x1.06eecc0000000p-1, 0x1.5535ce8548128p-1, 0x1.03eddbce69d42p-55},
    {0x1.06680a8000000p-1, 0x1.563c79a6127ccp-1, 0x1.f3113abfd3037p-55},
    {0x1.05e1d28000000p-1, 0x1.57429efa7b9b9p-1, -0x1.757a8d708d69dp-55},
    {0x1.055c238000000p-1, 0x1.58483e6a34045p-1, -0x1.b29b0e851d1f4p-57},
    {0x1.04d6fd0000000p-1, 0x1.594d57de1a07fp-1, -0x1.e4379ff71110bp-56},
    {0x1.04525e0000000p-1, 0x1.5a51ec3bfb5f4p-1, -0x1.c214f0fb21331p-56},
    {0x1.03ce458000000p-1, 0x1.5b55fc6cd6d2bp-1, 0x1.f8fdeede9777bp-59},
    {0x1.034ab30000000p-1, 0x1.5c5988601dddfp-1, -0x1.fbb0580ca7f06p-55},
    {0x1.02c7a50000000p-1, 0x1.5d5c9200f64f0p-1, 0x1.f679b93d955d3p-57},
    {0x1.02451b8000000p-1, 0x1.5e5f18467be28p-1, -0x1.b216709b35713p-55},
    {0x1.01c3158000000p-1, 0x1.5f611c2381d9fp-1, 0x1.ae571e108a3cep-55},
    {0x1.0141920000000p-1, 0x1.60629e8e148fdp-1, 0x1.de3910f93ceb8p-55},
    {0x1.00c0908000000p-1, 0x1.61639f803b06ap-1, -0x1.cb77b7ee22cd1p-55},
    {0x1.0040100000000p-1, 0x1.62641ff4f8743p-1, -0x1.c40dee092c8f6p-58},
};

// ln(2) / 64 in two parts, the first of 36 bits, so that its product with a count below 2^17 is
// exact.
constexpr double kLn2By64a = 0x1.62e42fefa0000p-7;
// Low part of ln(2) / 64. Together with kLn2By64a it gives the reduction step more precision than
// one double; its product with the count is rounded, and twoSum in quickExp carries that error
// into r.lo.
constexpr double kLn2By64b = 0x1.cf79abc9e3b3ap-46;
// Turns x into the number of 1/64 steps of ln(2), so the nearest integer count gives the table
// index and the power of two.
constexpr double k64ByLn2 = 0x1.71547652b82fep+6;
// ln(2) in two parts, the first of 42 bits, so that its product with an exponent is exact.
constexpr double kLn2a = 0x1.62e42fefa3800p-1;
// Low part of ln(2). Its product with the exponent goes only into the small correction sum of
// quickLn.
constexpr double kLn2b = 0x1.ef35793c76730p-45;

// exp(x) = 2^m * 2^(j/64) * exp(r), |r| <= ln(2) / 128, where 1 + r + the rest of the series in
// doubles (about 2^-16) keeps the error near 2^-66.
bool quickExp(double x, double& out) {
  // The result a normal double: no overflow, no subnormal.
  if (!(x >= -707.0 && x <= 709.0)) return false;
  // Adding and then subtracting 1.5 * 2^52 drops the fraction, which rounds x * 64 / ln(2) to the
  // nearest integer under the default rounding mode. For x = 1 the product is about 92.33, so n =
  // 92.
  const double n = (x * k64ByLn2 + 0x1.8p52) - 0x1.8p52;
  // Within the accepted range n stays between about -65279 and 65464. That fits int32, and it
  // stays below the 2^17 bound that makes n * kLn2By64a exact.
  const auto count = static_cast<std::int32_t>(n);
  // r = x - n * ln(2) / 64 as a pair. The large exact product cancels most of x, and twoSum keeps
  // the rounding of the low-part product in r.lo. For x = 1, r is about 0.0036, within ln(2) /
  // 128.
  const Pair r = twoSum(x - n * kLn2By64a, -(n * kLn2By64b));
  // Only the high part of r enters the polynomial: r.lo is small enough that its effect is taken
  // linearly.
  const double rh = r.hi;
  // q approximates exp(r) - 1 - rh. The series terms from rh^2 / 2 to rh^7 / 5040 are in Horner
  // form, plus r.lo scaled by the derivative 1 + rh. With |rh| below about 0.0055 the dropped
  // terms are far under the target error.
  const double q =
      r.lo * (1 + rh) +
      rh * rh *
          (0.5 + rh * (1.0 / 6 +
                       rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040))))));
  // count & 63 is the table index even for negative counts, through two's complement: count = -1
  // gives j = 63, paired with m = -1 below, so the result scale is 2^-1 * 2^(63/64) = 2^(-1/64).
  const Pair t = kExp2[count & 63];
  // t.hi * rh is the largest correction to t.hi, so it is taken exactly. Its rounding error lands
  // in p.lo.
  const Pair p = twoProduct(t.hi, rh);
  // fastTwoSum needs |t.hi| >= |p.hi|, which holds because t.hi is at least 1 and |p.hi| is at
  // most about 0.011.
  const Pair s = fastTwoSum(t.hi, p.hi);
  // The remaining terms of t * exp(r) are summed smallest first: t.hi * q, t.lo * (1 + rh), p.lo,
  // and s.lo. They are then renormalised into one pair around s.hi; the product t.lo * q is below
  // the error bound and is left out.
  const Pair v = fastTwoSum(s.hi, s.lo + (p.lo + (t.hi * q + t.lo * (1 + rh))));
  // Holds 2^(j/64) * exp(r), a value near [1, 2), before the power of two is applied.
  double scaled;
  // Declines when a rounding boundary lies within the error interval. ExtendedExp then uses the
  // long double routine, so the result is still the extended one rounded.
  if (!roundsSafely(v, scaled)) return false;
  // 2^m, m = floor(count / 64): a normal double for the range above.
  const auto m = static_cast<std::int64_t>(count >> 6);
  // Builds 2^m directly in the exponent field. At x = 709, m = 1022 gives field 2045; at x = -707,
  // m = -1020 gives field 3. Both are normal, so the multiplication only shifts the exponent and
  // adds no rounding.
  out = scaled * std::bit_cast<double>(static_cast<std::uint64_t>(m + 1023) << 52);
  // out is set only on success, so the caller's value stays untouched when false is returned.
  return true;
}

// ln(1 + u) for |u| < 2^-7: u - u^2 / 2 exact, the rest of the series in doubles.
Pair lnNearOne(double u) {
  // u^2 exactly. The -u^2 / 2 term is the second largest and needs its full precision.
  const Pair z = twoProduct(u, u);
  // The series from u^3 / 3 to u^10 / 10 as u * u^2 times an alternating Horner polynomial. For
  // |u| < 2^-7 the first dropped term, u^11 / 11, is below 2^-80.
  const double rest =
      u * z.hi *
      (1.0 / 3 -
       u * (0.25 -
            u * (0.2 - u * (1.0 / 6 - u * (1.0 / 7 - u * (0.125 - u * (1.0 / 9 - u * 0.1)))))));
  // Halving z.hi is exact. fastTwoSum applies since |u^2 / 2| < |u| for |u| < 2^-7.
  const Pair s = fastTwoSum(u, -0.5 * z.hi);
  // The small parts (-u^2 / 2 low bits, then the series) are added before the pair is
  // renormalised, so the result keeps its relative accuracy even as ln(1 + u) approaches 0.
  return fastTwoSum(s.hi, s.lo + (-0.5 * z.lo + rest));
}

// ln(x) = e * ln(2) - ln(r) + ln(1 + u), x = 2^e * m, u = m * r - 1, |u| <= 2^-9: the leading
// terms exact, the rest of the series of ln(1 + u) (at most 2^-19) in doubles; near 1 the series
// alone, so that the result keeps its relative accuracy.
bool quickLn(double x, double& out) {
  // Accepts only finite positive x. Zero, negatives, NaN and +infinity go to std::log, which gives
  // -infinity for 0 and NaN for negatives.
  if (!(x > 0 && x <= 0x1.fffffffffffffp1023)) return false;
  // Near 1, x - 1 is exact and is fed to the series directly. This avoids the cancellation between
  // e * ln(2) and -ln(r) that the table route would suffer. x = 1 gives u = 0 and a zero pair,
  // which roundsSafely rejects, so ln(1) comes from std::log.
  if (std::fabs(x - 1) < 0x1p-7) return roundsSafely(lnNearOne(x - 1), out);
  // Starts from the unbiasing offset, so adding the biased exponent field yields the true
  // exponent.
  int e = -1023;
  // A subnormal has no implicit leading bit. Scaling by 2^54 makes it normal and is undone through
  // e: for x = 2^-1074 the scaled field is 3, giving e = -1023 - 54 + 3 = -1074.
  if (x < 0x1p-1022) {
    // Multiplying by a power of two is exact here, since the product is normal.
    x *= 0x1p54;
    e -= 54;
  }
  // The raw bits supply both the exponent and the mantissa without any floating-point rounding.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // For x = 10 the exponent field is 1026, so e = 3 and the mantissa below is 1.25.
  e += static_cast<int>(bits >> 52);
  // Keeps the 52 fraction bits under a zero exponent, so m lies in [1, 2) and x = 2^e * m.
  const double m = std::bit_cast<double>((bits & 0xFFFFFFFFFFFFF) | 0x3FF0000000000000);
  // The top 8 fraction bits pick the row whose r brings m * r closest to 1.
  const LnRow& row = kLnRows[(bits >> 44) & 255];
  // The halves of m, each short enough that its product with the 26-bit r is exact.
  double mh, ml;
  // split cuts m into a high part of at most 26 significant bits and the remainder.
  split(m, mh, ml);
  // mh * r is within 2^-8 of 1, so the difference is exact; ml * r is exact too.
  const Pair u = twoSum(mh * row.r - 1, ml * row.r);
  // |uh| is at most 2^-9, so the polynomial below needs only terms up to uh^7.
  const double uh = u.hi;
  // rest is the series of ln(1 + u) from -u^2 / 2 to u^7 / 7 in Horner form. At |u| = 2^-9 it is
  // at most about 2^-19, so doubles carry it with the small absolute error the sum needs.
  const double rest =
      uh * uh *
      (-0.5 + uh * (1.0 / 3 - uh * (0.25 - uh * (0.2 - uh * (1.0 / 6 - uh * (1.0 / 7))))));
  // The exponent as a double. Because kLn2a has 42 bits, ed * kLn2a is exact for any exponent in
  // range.
  const double ed = e;
  // The two largest terms are combined first: e * ln(2) and -ln(r). twoSum keeps their rounding in
  // s1.lo.
  const Pair s1 = twoSum(ed * kLn2a, row.hi);
  // uh is added next, in decreasing order of size, with its rounding kept in s2.lo.
  const Pair s2 = twoSum(s1.hi, uh);
  // All the small terms go into one double: both rounding errors, the low parts of ln(2) and
  // -ln(r), and u.lo scaled by 1 - uh, which is the derivative 1 / (1 + u) of ln(1 + u) to first
  // order. The series rest is added last.
  const double lo = s1.lo + s2.lo + (ed * kLn2b + row.lo + (u.lo * (1 - uh) + rest));
  // fastTwoSum holds because lo is the sum of low-order terms, far below |s2.hi|. roundsSafely
  // sets out only when the result is decided.
  return roundsSafely(fastTwoSum(s2.hi, lo), out);
}

}  // namespace

// exp(x): the table path when it can prove its double, otherwise the long double library exp.
// Out-of-range x, NaN and subnormal or overflowing results always take the second route.
double ExtendedExp(double x) {
  // Receives the quick result; it is read only when quickExp returns true.
  double v;
  // The quick path covers most inputs, so it is marked as the expected branch.
  if (quickExp(x, v)) [[likely]]
    return v;
  // The library result in long double, rounded once to double. This includes overflow to infinity,
  // underflow to subnormals or zero, and NaN passing through.
  return static_cast<double>(std::exp(static_cast<long double>(x)));
}

// ln(x): the table or near-one series path when it can prove its double, otherwise the long double
// library log.
double ExtendedLn(double x) {
  // Receives the quick result; it is read only when quickLn returns true.
  double v;
  // The quick path covers most positive finite inputs, so it is marked as the expected branch.
  if (quickLn(x, v)) [[likely]]
    return v;
  // The route for zero, negatives, NaN, infinity, x = 1, and any value whose pair lies too close
  // to a rounding boundary.
  return static_cast<double>(std::log(static_cast<long double>(x)));
}

}  // namespace kv::engine
