// Kind b with express.
import { mediumCase } from './lib/medium_case.mjs';

mediumCase('express', 2);
