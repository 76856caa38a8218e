declare module "tesseract.js-core/tesseract-core-lstm.js" {
  const TesseractCore: (options: object) => Promise<unknown>;
  export default TesseractCore;
}
