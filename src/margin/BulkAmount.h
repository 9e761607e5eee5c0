#pragma once

#include "core/Decimal.h"
#include "db/BulkLoad.h"

namespace kovra::margin {

// An amount into a bulk load as its exact text: the usual amounts (up to six
// places, 64 bits) written directly, any other through the general
// conversion. What is stored is the same either way.
inline void putAmount(db::BulkLoad &load, const Decimal &v)
{
    const mpz_class &num = v.raw().get_num(), &den = v.raw().get_den();
    if (num.fits_slong_p() && den.fits_ulong_p()) {
        const long n = num.get_si();
        const unsigned long d = den.get_ui();
        unsigned long pow = 1;
        for (int places = 0; places <= 6; ++places, pow *= 10) {
            if (pow % d != 0)
                continue;
            long units = 0;
            if (__builtin_mul_overflow(n, long(pow / d), &units))
                break;
            load.number(FixedDecimal{units, places});
            return;
        }
    }
    load.number(v);
}

} // namespace kovra::margin
